// A loopback HTTPS server for update tests.
//
//   node update_server.mjs --cert server.crt --key server.key --routes routes.json
//
// Listens on 127.0.0.1 at a free port and prints "PORT <n>" as its first line, then
// "REQUEST <method> <path>" for every request it receives, the path exactly as the client sent
// it (query included, "." and ".." segments not resolved), which is also what picks the route. It exits when its standard input
// closes, so it never outlives the test that started it.
//
// routes.json maps a path to a response:
//   status              status code (default 200, or 302 with "redirect")
//   body                inline text
//   bodyFile            a file's bytes (relative paths from the routes file's folder)
//   bodySize            that many bytes of a fixed pattern
//   headers             extra response headers
//   redirect            sets Location to this value
//   noLength            sends the body chunked, without Content-Length
//   delayMs             waits this long before sending the response
//   slowBytesPerSecond  sends the body in small pieces at about this rate
// Unknown paths answer 404.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { dirname, resolve } from 'node:path';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({
  options: { cert: { type: 'string' }, key: { type: 'string' }, routes: { type: 'string' } },
});
if (!options.cert || !options.key || !options.routes) {
  process.stderr.write('usage: update_server.mjs --cert FILE --key FILE --routes FILE\n');
  process.exit(2);
}
const routes = JSON.parse(readFileSync(options.routes, 'utf8'));
const routesFolder = dirname(resolve(options.routes));

function bodyOf(route) {
  if (route.bodyFile !== undefined) return readFileSync(resolve(routesFolder, route.bodyFile));
  if (route.bodySize !== undefined) {
    const bytes = Buffer.alloc(route.bodySize);
    for (let i = 0; i < bytes.length; i++) bytes[i] = i % 251;
    return bytes;
  }
  return Buffer.from(route.body ?? '', 'utf8');
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function answer(route, response) {
  const body = bodyOf(route);
  const headers = { ...(route.headers ?? {}) };
  let status = route.status ?? 200;
  if (route.redirect !== undefined) {
    headers.Location = route.redirect;
    status = route.status ?? 302;
  }
  const inPieces = route.noLength || route.slowBytesPerSecond !== undefined;
  if (!route.noLength && !Object.keys(headers).some((name) => name.toLowerCase() === 'content-length')) {
    headers['Content-Length'] = String(body.length);
  }
  if (route.delayMs) await sleep(route.delayMs);
  response.writeHead(status, headers);
  if (!inPieces) {
    response.end(body);
    return;
  }
  // Ten pieces a second at the asked rate; without a rate, one write that still goes out chunked.
  const piece = route.slowBytesPerSecond ? Math.max(1, Math.floor(route.slowBytesPerSecond / 10)) : body.length;
  for (let offset = 0; offset < body.length && !response.destroyed; offset += piece) {
    response.write(body.subarray(offset, offset + piece));
    if (route.slowBytesPerSecond) await sleep(100);
  }
  response.end();
}

const server = createServer({ cert: readFileSync(options.cert), key: readFileSync(options.key) }, (request, response) => {
  const path = request.url;
  process.stdout.write(`REQUEST ${request.method} ${path}\n`);
  const route = Object.hasOwn(routes, path) ? routes[path] : { status: 404, body: 'not found' };
  answer(route, response).catch(() => response.destroy());
});
// A client that gives up mid-response is expected in these tests.
server.on('tlsClientError', () => {});
server.listen(0, '127.0.0.1', () => process.stdout.write(`PORT ${server.address().port}\n`));

process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
process.stdin.resume();
