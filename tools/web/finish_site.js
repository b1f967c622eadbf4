// node tools/web/finish_site.js SITE_DIR: the last step of tools/web/build.sh.
//
// Writes into the built site what only the finished files can tell: the
// program files' sizes and SHA-256 into index.html (the page names a file
// that came cut short or damaged), the files the service worker keeps and a
// version made of their contents into sw.js; then a gzip and a brotli copy
// of each file that compresses, for servers that send precompressed files,
// and prints the files' sizes as the build's last line.
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const site = path.resolve(process.argv[2] || '');
const read = (name) => fs.readFileSync(path.join(site, name));
const write = (name, data) => fs.writeFileSync(path.join(site, name), data);
const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');

function replaceOnce(text, from, to, name) {
  if (!text.includes(from)) throw new Error(`${name} has no "${from}"`);
  return text.replace(from, () => to);
}

// What the page checks.
const program = ['invtro.js', 'invtro.wasm', 'invtro.data'];
const made = Object.fromEntries(program.map((name) => {
  const data = read(name);
  return [name, { bytes: data.length, sha256: sha256(data) }];
}));
write('index.html', replaceOnce(read('index.html').toString(), 'var siteFiles = null;  // SITE_FILES',
  `var siteFiles = ${JSON.stringify(made)};`, 'index.html'));

// What the service worker keeps: what the page needs to run, not the link
// preview's large picture, the compressed copies or the licences.
function listed(dir = '') {
  return fs.readdirSync(path.join(site, dir), { withFileTypes: true }).flatMap((entry) => {
    const name = path.posix.join(dir, entry.name);
    if (entry.isDirectory()) return name === 'licenses' ? [] : listed(name);
    return /\.(gz|br)$/.test(name) || ['sw.js', 'preview.png'].includes(name) ? [] : [name];
  }).sort();
}
const kept = listed();
const version = sha256(Buffer.concat(kept.map((name) => Buffer.concat([Buffer.from(name + '\0'), read(name)]))))
  .slice(0, 16);
let worker = read('sw.js').toString();
worker = replaceOnce(worker, "'SITE_VERSION'", JSON.stringify(version), 'sw.js');
worker = replaceOnce(worker, "'SITE_FILES'", kept.map((name) => JSON.stringify(name)).join(', '), 'sw.js');
write('sw.js', worker);

// Precompressed copies, where they are smaller (pictures are compressed
// already). No name or time in the gzip header: the same site every time.
const compressible = /\.(html|js|wasm|data|webmanifest)$/;
const totals = { plain: 0, gzip: 0, brotli: 0 };
const sizes = [];
for (const name of listed().concat('sw.js')) {
  const data = read(name);
  let gzip = data.length;
  let brotli = data.length;
  if (compressible.test(name)) {
    const gz = zlib.gzipSync(data, { level: 9 });
    const br = zlib.brotliCompressSync(data, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
    });
    if (gz.length < data.length) { write(name + '.gz', gz); gzip = gz.length; }
    if (br.length < data.length) { write(name + '.br', br); brotli = br.length; }
  }
  totals.plain += data.length;
  totals.gzip += gzip;
  totals.brotli += brotli;
  if (program.includes(name) || name === 'index.html') {
    sizes.push(`${name} ${(data.length / 1e3).toFixed(0)} kB (br ${(brotli / 1e3).toFixed(0)} kB)`);
  }
}
const mb = (bytes) => (bytes / 1e6).toFixed(2);
console.log(`== The site: ${site}: ${mb(totals.plain)} MB, ${mb(totals.gzip)} MB gzip, ` +
  `${mb(totals.brotli)} MB brotli; ${sizes.join(', ')}`);
