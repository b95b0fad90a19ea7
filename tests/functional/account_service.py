"""A stand-in for the account service on loopback, reachable by its real kind of name.

The sign-in window only opens https addresses under the maker's domain, and WebKit checks
their certificates against the system's trust store. The program is left exactly as shipped:
the test starts it in a private mount namespace (`unshare --mount`, root only) in which
/etc/hosts sends the service's names to 127.0.0.1 and the system's CA bundle also holds a
certificate authority the test made. Nothing outside that one process tree sees either file.
"""
import http.server
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def private_namespace_available():
    """Whether this machine lets the test make a mount namespace with its own files."""
    if os.geteuid() != 0 or not shutil.which("unshare") or not os.path.exists(SYSTEM_BUNDLE):
        return False
    probe = subprocess.run(
        ["unshare", "--mount", "--propagation", "private", "sh", "-c", "mount --bind /etc/hosts /etc/hosts"],
        capture_output=True,
    )
    return probe.returncode == 0


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_authority(folder, name):
    """A certificate authority: answers (key path, certificate path)."""
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN={name}",
             "-keyout", f"{name}.key", "-out", f"{name}.pem",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
             cwd=folder)
    return os.path.join(folder, f"{name}.key"), os.path.join(folder, f"{name}.pem")


def make_server_certificate(folder, authority, hosts, name):
    """A certificate for `hosts` signed by `authority`: answers (key path, certificate path)."""
    ca_key, ca_cert = authority
    san = ",".join(f"DNS:{h}" for h in hosts)
    with open(os.path.join(folder, f"{name}.ext"), "w") as f:
        f.write(f"subjectAltName={san}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={hosts[0]}",
             "-keyout", f"{name}.key", "-out", f"{name}.csr", cwd=folder)
    _openssl("x509", "-req", "-in", f"{name}.csr", "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
             "-days", "2", "-extfile", f"{name}.ext", "-out", f"{name}.pem", cwd=folder)
    return os.path.join(folder, f"{name}.key"), os.path.join(folder, f"{name}.pem")


class Routes(http.server.BaseHTTPRequestHandler):
    """Answers from the server's `routes`: path -> (status, headers, body)."""

    def do_GET(self):
        self.server.requests.append(self.path)
        path = self.path.split("?", 1)[0]
        status, headers, body = self.server.routes.get(path, (404, {}, b"not here"))
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class HttpsServer:
    def __init__(self, certificate, routes):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Routes)
        self.server.routes = routes
        self.server.requests = []
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate[1], certificate[0])
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def requests(self):
        return list(self.server.requests)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class LoopbackWatch:
    """Listens where the sign-in redirect points, to show that nothing ever arrives there."""

    def __init__(self, port):
        self.connections = 0
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            self.sock.bind(("127.0.0.1", port))
        except OSError:
            self.sock.close()
            self.sock = None
            return
        self.sock.listen(4)
        self.sock.settimeout(0.2)
        self.running = True
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    @property
    def listening(self):
        return self.sock is not None

    def _accept(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            self.connections += 1
            conn.close()

    def stop(self):
        if self.sock:
            self.running = False
            self.thread.join()
            self.sock.close()


class AccountService:
    """Names under the maker's domain served over trusted HTTPS on 127.0.0.1, plus one name
    whose certificate comes from an authority the program does not trust."""

    TRUSTED_HOSTS = ["id.marlix.uk", "login.marlix.uk"]
    UNTRUSTED_HOST = "untrusted.marlix.uk"

    def __init__(self, routes):
        self.folder = tempfile.mkdtemp(prefix="marlix-account-")
        trusted = make_authority(self.folder, "test-authority")
        stranger = make_authority(self.folder, "stranger-authority")
        self.trusted = HttpsServer(make_server_certificate(self.folder, trusted, self.TRUSTED_HOSTS, "service"), routes)
        self.untrusted = HttpsServer(
            make_server_certificate(self.folder, stranger, [self.UNTRUSTED_HOST], "impostor"), routes)
        self.hosts = os.path.join(self.folder, "hosts")
        with open(self.hosts, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost\n")
            f.write(f"127.0.0.1 {' '.join(self.TRUSTED_HOSTS)} {self.UNTRUSTED_HOST}\n")
        self.bundle = os.path.join(self.folder, "ca-certificates.crt")
        with open(self.bundle, "wb") as out:
            for part in (SYSTEM_BUNDLE, trusted[1]):
                with open(part, "rb") as f:
                    out.write(f.read().rstrip(b"\n") + b"\n")

    def address(self, path, host="login.marlix.uk"):
        return f"https://{host}:{self.trusted.port}{path}"

    def untrusted_address(self, path):
        return f"https://{self.UNTRUSTED_HOST}:{self.untrusted.port}{path}"

    def wrapper(self):
        """The command that starts the program with the private hosts file and CA bundle."""
        script = 'mount --bind "$1" /etc/hosts && mount --bind "$2" "$3" && shift 3 && exec "$@"'
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                self.hosts, self.bundle, SYSTEM_BUNDLE]

    def stop(self):
        self.trusted.stop()
        self.untrusted.stop()
        shutil.rmtree(self.folder, ignore_errors=True)
