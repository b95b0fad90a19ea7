import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export interface Certificate {
  /** The test authority to trust (PEM). */
  caPath: string;
  certPath: string;
  keyPath: string;
}

const CONFIG = `[req]
distinguished_name = dn
prompt = no
[dn]
CN = Marlix Notes development service
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
`;

/**
 * A certificate for 127.0.0.1 and localhost signed by a test authority of its own, made once per
 * data folder with openssl, so that a test can trust the authority and see a real TLS chain.
 */
export function ensureCertificate(dataDir: string): Certificate {
  const dir = join(dataDir, 'tls');
  const cert: Certificate = {
    caPath: join(dir, 'ca.pem'),
    certPath: join(dir, 'cert.pem'),
    keyPath: join(dir, 'key.pem'),
  };
  if (existsSync(cert.caPath) && existsSync(cert.certPath) && existsSync(cert.keyPath)) return cert;
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  const config = join(dir, 'openssl.cnf');
  const caKey = join(dir, 'ca-key.pem');
  const csr = join(dir, 'cert.csr');
  writeFileSync(config, CONFIG);
  const openssl = (...args: string[]) => execFileSync('openssl', args, { stdio: 'pipe' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(
    'req',
    '-x509',
    '-config',
    config,
    '-extensions',
    'ca',
    ...ec,
    '-keyout',
    caKey,
    '-out',
    cert.caPath,
    '-days',
    '3650',
    '-subj',
    '/CN=Marlix Notes development CA',
  );
  openssl(
    'req',
    '-new',
    '-config',
    config,
    ...ec,
    '-keyout',
    cert.keyPath,
    '-out',
    csr,
    '-subj',
    '/CN=localhost',
  );
  openssl(
    'x509',
    '-req',
    '-in',
    csr,
    '-CA',
    cert.caPath,
    '-CAkey',
    caKey,
    '-set_serial',
    `0x${randomBytes(8).toString('hex')}`,
    '-days',
    '825',
    '-extfile',
    config,
    '-extensions',
    'leaf',
    '-out',
    cert.certPath,
  );
  rmSync(csr, { force: true });
  return cert;
}
