// Writes a table of URL parsing cases, with what Node's `URL` makes of each,
// as JSON to the path given as the first argument:
//   node tests/url/generate-cases.mjs build/url-cases.json
// The inputs come from a fixed seed, so the table is the same on every run
// with the same Node version. url-differential.test.cpp checks the shell's
// parser against it.
import fs from 'node:fs';

const SEED = 0x5eed1e55;
const RANDOM_CASES = 12000;

// mulberry32: small, fast and reproducible everywhere.
function makeRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = makeRandom(SEED);
const chance = (p) => random() < p;
const pick = (list) => list[Math.floor(random() * list.length)];
const int = (n) => Math.floor(random() * n);

// RFC 3492 encoder, to build punycode labels that Node would never produce
// itself (upper case, disallowed or unsupported characters).
function punycode(text) {
  const cps = Array.from(text, (c) => c.codePointAt(0));
  const adapt = (delta, points, first) => {
    delta = first ? Math.floor(delta / 700) : delta >> 1;
    delta += Math.floor(delta / points);
    let k = 0;
    while (delta > 455) {
      delta = Math.floor(delta / 35);
      k += 36;
    }
    return k + Math.floor((36 * delta) / (delta + 38));
  };
  const digit = (d) => String.fromCharCode(d < 26 ? 97 + d : 22 + d);
  let out = cps.filter((c) => c < 0x80).map((c) => String.fromCharCode(c)).join('');
  const basic = out.length;
  let handled = basic;
  if (basic > 0) out += '-';
  let n = 0x80, delta = 0, bias = 72;
  while (handled < cps.length) {
    const m = Math.min(...cps.filter((c) => c >= n));
    delta += (m - n) * (handled + 1);
    n = m;
    for (const c of cps) {
      if (c < n) delta++;
      if (c === n) {
        let q = delta;
        for (let k = 36; ; k += 36) {
          const t = k <= bias ? 1 : k >= bias + 26 ? 26 : k - bias;
          if (q < t) break;
          out += digit(t + ((q - t) % (36 - t)));
          q = Math.floor((q - t) / (36 - t));
        }
        out += digit(q);
        bias = adapt(delta, handled + 1, handled === basic);
        delta = 0;
        handled++;
      }
    }
    delta++;
    n++;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Building blocks

const schemes = [
  'http', 'https', 'HTTP', 'HtTpS', 'ws', 'wss', 'ftp', 'file', 'FILE', 'mailto', 'javascript',
  'JavaScript', 'data', 'blob', 'about', 'sc', 'web+demo', 'a1+.-', 'urn', 'foo', 'git+ssh',
];
const badSchemes = ['1http', 'ht tp', 'h_t', '+x', 'é', 'http%3a', ''];

const idnLabels = [
  // scripts the parser maps itself
  'bücher', 'BÜCHER', 'straße', 'STRASSE', 'ﬁnance', 'café', 'ĳssel', 'łódź', 'ÿ', 'ǅemal',
  'țară', 'ŞİŞ', 'ελληνικά', 'ΕΛΛΗΝΙΚΆ', 'σς', 'пример', 'ПРИМЕР', 'Ѐѐ', 'հայ', 'ქართული',
  'Ა', 'việtnam', 'VIỆT', '例え', 'テスト', 'ﾃｽﾄ', '한국', '中国', '𠀋', '😀', '👍🏽', '🇺🇸',
  'ｅｘａｍｐｌｅ', 'ＥＸＡＭＰＬＥ', 'ａ％４１', '１２７', 'a\u00adb', 'a\u200bb', '\ufeffx',
  'x\ufe0f', 'ß', 'ｘｎ－－ｚｃａ', 'a。b', 'a．b', 'a｡b', '¼', 'ª', '²', 'µ',
  // scripts that need normalisation, bidi or joiner rules
  'مثال', 'דוגמה', 'परीक्षा', 'ไทย', 'e\u0301', '\u0301a', 'a\u200db', 'a\u200cb', 'ᄀ\u1161',
  'ㄱㅏ', 'Å', 'ǅ\u0308', '𝐚𝐩𝐩𝐥𝐞', 'ℌ', '①', '⒈', 'ⅷ', 'ﬀ', '㍿', '\u2024', '\u3000',
  '\ufffd', '\u0080', 'a\u0000b', 'ǈ', 'ᾀ', 'İ', 'ǰ', '\u0345', '\u1e9e',
];

const punycodeLabels = [
  'xn--bcher-kva', 'XN--BCHER-KVA', 'xn--zca', 'xn--', 'xn--a', 'xn--abc-', 'xn---abc',
  'xn--ls8h', 'xn--4db', 'xn--mgbh0fb', 'xn--e1afmkfd', 'xn--9ca', 'xn--tda', 'xn--zz', 'xn--0',
  'xn--a-ecp.ru', 'xn--u-ccb', 'xn--pckwg', 'xn--1lq', 'xn--ii', 'xn--99999999999',
  'xn--p1ai', 'xn--nxasmq6b', 'xn--tst', 'xn--ab-', 'xn--.', 'xn--x-', 'xn--ë',
];

const asciiHosts = [
  'example.com', 'EXAMPLE.COM', 'a.b.c', 'localhost', 'LOCALHOST', 'id.marlix.uk', 'marlix.uk',
  'ID.Marlix.UK', 'id.marlix.uk.', 'id.marlix.uk.evil.com', 'evil-marlix.uk', 'x', 'a..b', '.',
  '..', 'a.', '-a-', '_x_', 'a~b', 'a!b', "a'b", 'a*b', 'a&b', 'a(b)', 'a,b', 'a;b', 'a=b',
  'a+b', 'a$b', 'a{b}', 'a`b', 'a"b', 'xn--', '1a', 'a1', '0', '0x', 'a.0x', 'com.1',
  'a b', 'a<b', 'a>b', 'a^b', 'a|b', 'a[b', 'a]b', 'a%b', 'a\u007fb', 'a\u0001b', 'a\u001fb',
];

const ipv4Hosts = [
  '127.0.0.1', '0x7f.0.0.1', '0x7F.1', '0177.0.0.1', '017700000001', '2130706433', '0x7f000001',
  '127.1', '127.0.1', '1.2.3.4.', '1.2.3.4..', '1.2.3.4.5', '256.0.0.1', '255.255.255.255',
  '4294967295', '4294967296', '0xffffffff', '0x100000000', '1.256', '1.65536', '1.2.65536',
  '1.16777216', '08', '09.1', '0x', '0x.0x', '0xg', '00', '0000000000000000000000001', '1e1',
  '.1.2.3', '1..2', '1.2.3.08', '1.2.3.0x', '999999999999999999999', '0.0.0.0', '0',
  '%31%32%37.0.0.1', '１２７.0.0.1', '127.0.0.1.', 'foo.1', 'foo.0x4', 'foo.09', '1.2.3.4x',
];

const ipv6Hosts = [
  '[::1]', '[::]', '[1:2:3:4:5:6:7:8]', '[1:0:0:0:0:0:0:8]', '[1:0:0:2::3:0]', '[0:0:1:0:0:0:0:0]',
  '[::ffff:127.0.0.1]', '[::127.0.0.1]', '[1::2:3.4.5.6]', '[FE80::A%25eth0]', '[fe80::1]',
  '[::1', '::1]', '[:1]', '[1:2:3:4:5:6:7:8:9]', '[1::2::3]', '[1:2:3:4:5:6:7]', '[::1.2.3]',
  '[::1.2.3.4.5]', '[::01.2.3.4]', '[::1.2.3.256]', '[12345::]', '[g::]', '[]', '[::ffff:1.2.3.4:5]',
  '[0000:0000:0000:0000:0000:0000:0000:0001]', '[1:2:3:4:5:6:1.2.3.4]', '[1:2:3:4:5:6:7:1.2.3.4]',
  '[::%31]', '[::1]x', '[ ::1]', '[::1 ]', '[1:]', '[1:2:3:4:5::7:8]', '[ABCD:EF01::]',
];

const percentHosts = [
  '%41%42.com', '%61.com', 'a%2eb', '%2e', '%2e%2e', '%00', '%zz', '%', '%4', '%C3%A9.com',
  '%E9.com', '%ef%bc%a1.com', '%25', '%20', '%2F', 'ex%61mple.com', '%5b::1%5d', '%3a',
];

const userinfos = [
  '', '', '', '', 'user@', 'user:pass@', 'u@v@', ':@', '@', 'us%40er@', 'user:pa:ss@', 'üser:pä@',
  'a b:c d@', 'user:@', ':pass@', 'a\\b@', 'x[]^|@', 'id.marlix.uk@', 'evil.com\\@',
];

const ports = [
  '', '', '', '', ':', ':80', ':443', ':21', ':0', ':65535', ':65536', ':99999999999', ':08',
  ':8a', ':-1', ':00000000000000443', ': 80', ':8080', ':1',
];

const paths = [
  '', '', '/', '/a/b', '/a/b/', '/./a', '/../a', '/a/%2e%2E/b', '/a/.%2e/', '/%2e/', '/a/..',
  '/a/.', '\\a\\b', '/a b', '/ä', '/{}`^|', '//double', '/c:/x', '/C|/x', '/a/%2e', '/%2e%2e',
  '/a?b', '/%zz', '/%41', '/a#', '/..\\..\\x', '/a/b/../../..', "/'\"<>", '/\u0000', '/\u{1F600}',
  '/%00', '/.%2E%2e/x', '/%2e./x', '/a;b=c', '/~user', '/a/./b/../c',
];

const queries = [
  '', '', '', '?', '?a=b', "?a b'\"<>", '?ü', '?#', '?%zz', '?a=b&c=d', '?\u0001', '?`{}',
  '?redirect=http%3A%2F%2F127.0.0.1%3A53683%2Fcallback',
];

const fragments = ['', '', '', '#', '#frag', '#a b`<>"', '#ü', '##', '#%zz', '#\u0001', "#'{}"];

const bases = [
  'http://example.com/a/b?q#f', 'https://user:pw@host:8080/dir/file', 'file:///C:/dir/file',
  'file://host/share/x', 'file:///tmp/x', 'sc://h/p/q', 'sc:opaque', 'mailto:x@y', 'about:blank',
  'http://[::1]/', 'web+demo:/.//x', 'http://a/b/c/d;p?q', 'non-spec:/a/b', 'ws://w/',
  'javascript:void(0)', 'data:text/plain,hi', 'blob:https://a.com/uuid', 'not a url', '',
];

const relatives = [
  '', 'a', '../x', '../../../../x', '//host/p', '/abs', '?q', '#f', '\\\\x', '\\x', 'c:/x', 'C|',
  '..', '.', '%2e%2e/x', '///x', 'http:x', 'https:/x', 'file:x', 'sc:x', 'g;x', './g', 'g/',
  '//', '/', '?', '#', 'a/./b/../c', ' x ', '\t\n', 'HTTP://X', 'file:c|', 'C:/y', '/C:/y',
  '//C:/y', 'file://localhost', 'file:.', '..\\x', 'mailto:z', 'ws:', 'http:', 'http:/',
  'http://', 'sc:', 'sc://', ':x', '::', '@', 'a:b', '1:2', 'javascript:x', 'blob:x',
];

const fixed = [
  'https://id.marlix.uk/authorize?client_id=desktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A53683%2Fcallback&state=s',
  'https://ID.MARLIX.UK:8443/authorize', 'https://evil.com\\@id.marlix.uk/', 'https://id.marlix.uk%2eevil.com/',
  'https://id.marlix.uk@evil.com/', 'https://evil.com#@id.marlix.uk', 'https://evil.com?@id.marlix.uk',
  'https://evil.com/@id.marlix.uk', 'https:\\\\id.marlix.uk\\x', 'https:id.marlix.uk', 'https:/id.marlix.uk',
  'https:///id.marlix.uk', 'https://id.marlix.uk\u3002evil.com', 'https://id\uff0emarlix\uff0euk/',
  'http://127.0.0.1:53683/callback?code=abc&state=xyz', 'http://127.0.0.1:53683/callbackX',
  'http://127.0.0.1:53683/other', 'http://0x7f.0.0.1:53683/callback', 'http://[::ffff:7f00:1]:53683/callback',
  'javascript:alert(1)', 'JAVASCRIPT:alert(1)', ' javascript:x', 'java\tscript:x', 'javascript://%0aalert(1)',
  'javascript:/*\n*/alert(1)', '\u0000javascript:x', 'javascript\u0000:x',
  'file:///etc/passwd', 'file://localhost/x', 'file://LOCALHOST/x', 'file:c:/x', 'file:///c|/x',
  'file://host/c:/x', 'file:/x', 'file:..', 'file://h%41st/x', 'file://c:/x', 'file:///C:/../..',
  'file:\\\\server\\share', 'file://[::1]/x', 'file://1.2.3/x', 'file://xn--/x', 'FILE:///A|',
  'file://loc%61lhost/x', 'file:///%2e%2e/x', 'file:c:\\..\\x', 'file://ex ample/',
  'mailto:a@b.com', 'mailto:?subject=x', 'MAILTO:A@B.COM', 'mailto:a b@c', 'mailto:a@b.com?subject=a b#f',
  'mailto://a@b', 'data:text/html,<script>alert(1)</script>', 'data:,a b ', 'blob:https://a.com:8/x?y',
  'blob:file:///x', 'blob:blob:https://a.com/', 'blob://a.com/x', 'about:blank', 'about:blank#x',
  'http://example.com:80/', 'https://example.com:443/', 'ws://x:80', 'wss://x:443', 'ftp://x:21/',
  'http://example.com:0/', 'sc://x:80/', 'http://a:b@c:d@e/', 'http://@/', 'http://a@/', 'http://:@x/',
  'http:/\\/\\x', 'http:\\\\x\\y', 'sc:\\\\x\\y', 'sc://x\\y', 'http://x/\\y', 'non-spec:/.//p',
  'web+demo:/..//p', 'sc:/a/../..//p', 'sc://h/..//p', 'sc:a b ?x', 'sc:a b #x', 'sc:a  ', 'sc:  a',
  'http://a b/', 'http://\u0000/', 'http://a\u0000b/', 'sc://a\u0000b/', 'sc://a b/', 'sc://a%00b/',
  'sc://ñ/', 'sc://[::1]/', 'sc://[x]/', 'sc://%/', 'sc://a^b/', 'sc://a|b', 'sc://@/', 'sc://:/',
  'sc://:80/', 'sc:///', 'sc://', 'sc:', 'http://', 'http:', 'https://:443', 'http://[::1]:65536/',
  '  http://example.com/  ', '\u0001\u001fhttp://x/\u001f ', 'h\tt\nt\rp://x/', 'http://ex\tample.com/',
  'http://x/\ta\nb\rc', 'http://x\u000c/', 'http://x/\u007f', 'http://x/?\u007f#\u007f',
  'http://\u00ad/', 'http://\u00ad.com/', 'http://\u200b/', 'http://x.\u3002/', 'http://\uff0e/',
  'http://1.2.3.4:99/%2e%2e/%2E/x', 'HTTP://EXAMPLE.COM/%7Euser', 'http://example.com/%7euser?%7e#%7e',
];

const controls = ['\u0000', '\u0001', '\t', '\n', '\r', '\u000b', '\u000c', '\u001f', ' ', '\u007f'];

// ---------------------------------------------------------------------------
// Mutations that an attacker or a careless copy-paste would apply

function insertAt(text, index, what) {
  const chars = Array.from(text);
  chars.splice(index, 0, what);
  return chars.join('');
}

function mutate(text) {
  let out = text;
  const n = int(3);
  for (let i = 0; i < n; i++) {
    const len = Array.from(out).length;
    switch (int(9)) {
      case 0: out = insertAt(out, int(len + 1), pick(['\t', '\n', '\r'])); break;
      case 1: out = pick(controls) + out; break;
      case 2: out = out + pick(controls); break;
      case 3: out = out.replace('/', '\\'); break;
      case 4: out = out.replaceAll('/', '\\'); break;
      case 5: out = Array.from(out).map((c) => (chance(0.3) ? c.toUpperCase() : c)).join(''); break;
      case 6: out = out.replace('//', pick(['/', '///', '\\\\', '/\\', ''])); break;
      case 7: out = insertAt(out, int(len + 1), pick(['%', '%2', '%2e', '%2F', '@', ':', '#', '?', '[', ']'])); break;
      case 8: out = insertAt(out, int(len + 1), pick(controls)); break;
    }
  }
  return out;
}

function host() {
  switch (int(8)) {
    case 0: case 1: return pick(asciiHosts);
    case 2: return pick(ipv4Hosts);
    case 3: return pick(ipv6Hosts);
    case 4: return pick(percentHosts);
    case 5: return `${pick(idnLabels)}.${pick(['com', 'de', 'jp', pick(idnLabels)])}`;
    case 6: return `${pick(punycodeLabels)}.${pick(['com', 'uk', pick(punycodeLabels)])}`;
    default: return `${pick(['www', 'id', 'a', pick(idnLabels)])}.${pick(asciiHosts)}`;
  }
}

function absoluteUrl() {
  const scheme = chance(0.03) ? pick(badSchemes) : pick(schemes);
  const slashes = pick(['//', '//', '//', '//', '/', '', '///', '\\\\', '/\\']);
  return `${scheme}:${slashes}${pick(userinfos)}${host()}${pick(ports)}${pick(paths)}${pick(queries)}${pick(fragments)}`;
}

function randomCase() {
  const roll = random();
  if (roll < 0.55) {
    let input = absoluteUrl();
    if (chance(0.35)) input = mutate(input);
    return { input, base: chance(0.15) ? pick(bases) : null };
  }
  if (roll < 0.85) {
    let input = pick(relatives) + (chance(0.5) ? pick(paths) : '') + pick(queries) + pick(fragments);
    if (chance(0.3)) input = mutate(input);
    return { input, base: chance(0.9) ? pick(bases) : null };
  }
  let input = pick(fixed);
  if (chance(0.6)) input = mutate(input);
  return { input, base: chance(0.2) ? pick(bases) : null };
}

// One host per code point, sampled over all of Unicode, to check the mapping
// table character by character; and the same characters inside punycode.
function codePointCases() {
  const cases = [];
  const sample = [];
  for (let cp = 0x80; cp < 0x600; cp++) sample.push(cp);
  for (let cp = 0x600; cp <= 0x10ffff; cp += cp < 0x32000 ? 29 : 4099) sample.push(cp);
  for (const cp of [0x1e00, 0x1e9e, 0x3002, 0xff0e, 0xff61, 0xff21, 0xff41, 0x1f600, 0x20000]) sample.push(cp);
  for (const cp of sample) {
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    const c = String.fromCodePoint(cp);
    cases.push({ input: `http://x${c}x/`, base: null, group: 'code point' });
    if (cp % 3 === 0) cases.push({ input: `https://xn--${punycode(`x${c}`)}.com/`, base: null, group: 'code point' });
  }
  return cases;
}

function fixedCases() {
  const cases = [];
  for (const input of fixed) cases.push({ input, base: null });
  for (const base of bases) for (const input of relatives) cases.push({ input, base });
  for (const label of [...idnLabels, ...punycodeLabels]) {
    cases.push({ input: `http://${label}/`, base: null });
    cases.push({ input: `sc://${label}/`, base: null });
  }
  for (const h of [...ipv4Hosts, ...ipv6Hosts, ...percentHosts, ...asciiHosts]) {
    cases.push({ input: `http://${h}/`, base: null });
    cases.push({ input: `file://${h}/x`, base: null });
    cases.push({ input: `sc://${h}/`, base: null });
  }
  return cases;
}

// What the URL standard does to the input before anything else.
function preprocess(input) {
  return input.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
}

function nodeResult(input, base) {
  try {
    const u = base === null ? new URL(input) : new URL(input, base);
    return {
      ok: true, href: u.href, protocol: u.protocol, username: u.username, password: u.password,
      host: u.host, hostname: u.hostname, port: u.port, pathname: u.pathname, search: u.search,
      hash: u.hash, origin: u.origin,
    };
  } catch {
    return { ok: false };
  }
}

const specialSchemes = new Set(['http:', 'https:', 'ws:', 'wss:', 'ftp:', 'file:']);
function hasOpaquePath(text) {
  try {
    const u = new URL(text);
    return !specialSchemes.has(u.protocol) && !u.href.slice(u.protocol.length).startsWith('/');
  } catch {
    return false;
  }
}

// Node's answer, except where Node 20 is known to break the standard; those
// cases carry the standard's answer and are marked, so that the test can
// count them:
// - it resolves a relative input that holds a "#" anywhere against a base
//   with an opaque path ("x#y" against "about:blank"); only an input that
//   starts with "#" may be resolved so;
// - in a non-special URL it drops the path altogether when a final ".."
//   empties it ("sc://h/a/../.." gives "sc://h"). The standard reads a final
//   ".." exactly like "../" (both leave one empty segment, "sc://h/"), and
//   Node gets "../" right, so its answer for the input with that "/" added
//   is the expected one.
function expectedResult(input, base) {
  const cleaned = preprocess(input);
  if (base !== null && hasOpaquePath(base) && !/^[A-Za-z][A-Za-z0-9+.-]*:/.test(cleaned) &&
      !cleaned.startsWith('#')) {
    return [{ ok: false }, nodeResult(input, base).ok ? 'relative input against an opaque base' : null];
  }
  const expected = nodeResult(input, base);
  if (!expected.ok) return [expected, null];
  const alternative = withSlashAfterFinalDotDot(cleaned, base);
  if (alternative === null) return [expected, null];
  const standard = nodeResult(alternative, base);
  if (JSON.stringify(standard) === JSON.stringify(expected)) return [expected, null];
  return [standard, "final '..' in a non-special path"];
}

// The same input with "/" after its path's final double-dot segment, when its
// path is a non-special hierarchical one that ends in such a segment.
function withSlashAfterFinalDotDot(cleaned, base) {
  const scheme = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(cleaned);
  let protocol;
  let start;
  if (scheme) {
    protocol = `${scheme[1].toLowerCase()}:`;
    start = scheme[0].length;
    if (cleaned[start] !== '/') return null;
  } else {
    if (base === null) return null;
    try {
      protocol = new URL(base).protocol;
    } catch {
      return null;
    }
    start = 0;
  }
  if (specialSchemes.has(protocol)) return null;
  if (cleaned.startsWith('//', start)) {
    const authorityEnd = cleaned.slice(start + 2).search(/[/?#]/);
    if (authorityEnd < 0) return null;
    start += 2 + authorityEnd;
  }
  const pathEnd = cleaned.slice(start).search(/[?#]/);
  const end = pathEnd < 0 ? cleaned.length : start + pathEnd;
  if (!/(^|\/)(\.|%2e)(\.|%2e)$/i.test(cleaned.slice(start, end))) return null;
  return `${cleaned.slice(0, end)}/${cleaned.slice(end)}`;
}

const out = process.argv[2];
if (!out) {
  console.error('usage: node generate-cases.mjs OUTPUT.json');
  process.exit(2);
}
const all = [...fixedCases(), ...codePointCases()];
for (let i = 0; i < RANDOM_CASES; i++) all.push(randomCase());
const seen = new Set();
const cases = [];
for (const c of all) {
  // JSON cannot carry a lone surrogate faithfully, and UTF-8 callers never
  // pass one.
  if (!c.input.isWellFormed()) continue;
  const key = `${c.input}\u0000${c.base}`;
  if (seen.has(key)) continue;
  seen.add(key);
  const [expected, quirk] = expectedResult(c.input, c.base);
  cases.push({ group: c.group ?? 'mixed', input: c.input, base: c.base, ...expected, ...(quirk ? { nodeQuirk: quirk } : {}) });
}
fs.writeFileSync(out, JSON.stringify({ node: process.version, seed: SEED, cases }));
console.log(`wrote ${cases.length} URL cases to ${out}`);
