// The page's server (web/serve.py): it answers while many clients hold
// connections open and send nothing, under the usual limit of 1,024
// descriptors; it serves the folder's regular files and nothing else, lists
// no folder, and answers a bad request with 400 and no traceback.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, symlinkSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The server on a folder of its own, started under `ulimit -n 1024`.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const command = `ulimit -n 1024 && exec /usr/bin/python3 "$0" "$1" --port 0`;
    const server = spawn('sh', ['-c', command, path.join(root, 'web/serve.py'), folder], { stdio: ['ignore', 'pipe', 'pipe'] });
    server.errors = '';
    server.stderr.on('data', (chunk) => { server.errors += chunk; });
    server.stdout.on('data', (chunk) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(chunk));
      if (m) resolve({ server, port: Number(m[1]) });
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${server.errors}`)));
  });
}

// A request written as given, and the answer's status line and body.
function raw(port, request) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(request));
    const chunks = [];
    socket.on('data', (c) => chunks.push(c));
    socket.on('end', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      resolve({ status: Number(text.split(' ')[1]), body: text.slice(text.indexOf('\r\n\r\n') + 4) });
    });
    socket.on('error', reject);
    socket.setTimeout(20000, () => { socket.destroy(); reject(new Error('no answer in 20 s')); });
  });
}

describe('the page\'s server', () => {
  let folder, served;
  before(async () => {
    folder = mkdtempSync(path.join(tmpdir(), 'kr32-serve-'));
    const outside = mkdtempSync(path.join(tmpdir(), 'kr32-outside-'));
    writeFileSync(path.join(outside, 'secret.txt'), 'not for the page');
    writeFileSync(path.join(folder, 'index.html'), '<p>the page</p>');
    mkdirSync(path.join(folder, 'samples'));
    writeFileSync(path.join(folder, 'samples', 'cat.png'), 'a sample');
    symlinkSync(path.join(outside, 'secret.txt'), path.join(folder, 'secret.txt'));
    symlinkSync(outside, path.join(folder, 'elsewhere'));
    symlinkSync(path.join(folder, 'samples', 'cat.png'), path.join(folder, 'also-cat.png'));
    served = await serve(folder);
  });
  after(() => served?.server.kill());

  test('files, links, folders and bad requests', async () => {
    const cases = [
      ['GET / HTTP/1.0', 200, '<p>the page</p>'],
      ['GET /index.html HTTP/1.0', 200, '<p>the page</p>'],
      ['GET /samples/cat.png HTTP/1.0', 200, 'a sample'],
      ['GET /also-cat.png HTTP/1.0', 200, 'a sample'],          // a link that stays inside the folder
      ['GET /secret.txt HTTP/1.0', 404, null],                   // a link to a file outside it
      ['GET /elsewhere/secret.txt HTTP/1.0', 404, null],         // through a link to a folder outside
      ['GET /samples/..%2f..%2fetc/passwd HTTP/1.0', 404, null],
      ['GET /samples/ HTTP/1.0', 404, null],                     // a folder: no listing
      ['GET /samples HTTP/1.0', 404, null],
      ['GET /elsewhere/ HTTP/1.0', 404, null],
      ['GET /%00 HTTP/1.0', 400, null],
      ['GET /samples/cat.png%00.html HTTP/1.0', 400, null],
      ['GET /\0 HTTP/1.0', 400, null],
      ['GET /%ff%fe HTTP/1.0', 400, null],
    ];
    for (const [line, status, body] of cases) {
      const answer = await raw(served.port, `${line}\r\nHost: 127.0.0.1\r\n\r\n`);
      assert.equal(answer.status, status, JSON.stringify(line));
      if (body !== null) assert.equal(answer.body, body, JSON.stringify(line));
      assert.doesNotMatch(answer.body, /cat\.png|secret/, JSON.stringify(line));
    }
    assert.equal(served.server.errors, '', 'the server wrote to its error output');
  });

  test('a request is answered while 1,100 clients hold connections open and send nothing', async () => {
    const idle = [];
    // A connection left in a full backlog is never seen by the server:
    // the clients connect four at a time, each a few milliseconds after
    // the one before it is taken, as a server that takes every connection
    // keeps up with; once one is not taken within a second (the server has
    // stopped taking them), all the rest at once.
    const connect = () => new Promise((resolve) => {
      const s = net.connect(served.port, '127.0.0.1');
      s.on('error', () => {});
      idle.push(s);
      const timer = setTimeout(() => resolve(false), 1000);
      s.once('connect', () => { clearTimeout(timer); resolve(true); });
      s.once('close', () => { clearTimeout(timer); resolve(true); });
    });
    try {
      let taken = true;
      await Promise.all([0, 1, 2, 3].map(async () => {
        while (taken && idle.length < 1100) {
          taken = await connect();
          await new Promise((resolve) => setTimeout(resolve, 5));
        }
      }));
      while (idle.length < 1100) connect();
      const answer = await raw(served.port, 'GET /samples/cat.png HTTP/1.0\r\n\r\n');
      assert.equal(answer.status, 200);
      assert.equal(answer.body, 'a sample');
    } finally {
      for (const s of idle) s.destroy();
    }
    assert.equal(served.server.errors, '', 'the server wrote to its error output');
  });
});
