// A tiny static server for the built site, on loopback at a free port. It
// sends a file's precompressed copy (FILE.br, FILE.gz) where the browser
// takes that encoding, as a server set up as README says does.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Resolves to { url, close, served } once listening; `served` lists each
// answer as 'NAME ENCODING' (or just NAME), and close ends every connection.
function serve(root) {
  const served = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const accepted = String(request.headers['accept-encoding'] || '');
    const encoding = [['br', '.br'], ['gzip', '.gz']]
      .find(([coding, suffix]) => accepted.includes(coding) && fs.existsSync(file + suffix));
    fs.readFile(encoding ? file + encoding[1] : file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Content-Length': data.length };
      if (encoding) headers['Content-Encoding'] = encoding[0];
      served.push(encoding ? `${path.basename(file)} ${encoding[0]}` : path.basename(file));
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        served,
        close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }),
      });
    });
  });
}

module.exports = { serve };
