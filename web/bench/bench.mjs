// The page's figures: each build's size (raw, gzip and brotli), the time
// from opening the page to its first result, and every effect's time in
// the browser beside the same code run natively (web/src/effect_timings.cpp),
// one thread each, then the threaded build beside the native build on every
// core. Run after scripts/build-web.sh and the native build:
//   node web/bench/bench.mjs [size] [rounds]
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from '../node_modules/playwright-core/index.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = path.resolve(process.env.KR32_SITE || path.join(root, 'build/web/site'));
const native = path.resolve(process.env.KR32_WEB_BENCH || path.join(root, 'build/release/bin/kr32_web_bench'));
const size = Number(process.argv[2] || 1024), rounds = Number(process.argv[3] || 5);
const browserPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const kb = (n) => (n / 1024).toFixed(1);
console.log('build      file                       raw KB   gzip KB  brotli KB');
for (const [build, files] of [['simd', ['korel32.js', 'korel32.wasm']],
                              ['threads', ['korel32-threads.js', 'korel32-threads.wasm', 'korel32-threads.worker.js']],
                              ['page', ['index.html', 'app.js', 'worker.js', 'style.css', 'sw.js']]]) {
  let raw = 0, gz = 0, br = 0;
  for (const f of files) {
    const bytes = readFileSync(path.join(site, f));
    const g = gzipSync(bytes, { level: 9 }).length;
    const b = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    raw += bytes.length, gz += g, br += b;
    console.log(`${build.padEnd(10)} ${f.padEnd(25)} ${kb(bytes.length).padStart(7)} ${kb(g).padStart(9)} ${kb(b).padStart(10)}`);
  }
  console.log(`${build.padEnd(10)} ${'(together)'.padEnd(25)} ${kb(raw).padStart(7)} ${kb(gz).padStart(9)} ${kb(br).padStart(10)}`);
}

const server = spawn('/usr/bin/python3', [path.join(root, 'web/serve.py'), site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => server.stdout.on('data', (c) => {
  const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(c));
  if (m) resolve(`http://127.0.0.1:${m[1]}/`);
}));
const browser = await chromium.launch({ executablePath: browserPath, args: ['--disable-gpu', '--disable-background-networking'] });
try {
  const page = await browser.newPage();
  await page.goto(`${url}#effect=KR2Invert&sample=cat`);
  await page.waitForFunction(() => performance.getEntriesByName('first-result').length > 0, null, { timeout: 60000 });
  const first = await page.evaluate(() => performance.getEntriesByName('first-result')[0].startTime);
  console.log(`\nfrom opening the page to its first result (KR2Invert on cat.png, threaded build, files served from this machine): ${first.toFixed(0)} ms`);

  const timeIn = (threadsBuild, threads) => page.evaluate(([threadsBuild, threads, size, rounds]) => new Promise((resolve) => {
    const w = new Worker('worker.js');
    w.onmessage = (e) => {
      if (e.data.type === 'ready') w.postMessage({ type: 'time', size, rounds, threads });
      if (e.data.type === 'timed') { w.terminate(); resolve(e.data.text); }
    };
    w.postMessage({ type: 'start', threads: threadsBuild });
  }), [threadsBuild, threads, size, rounds]);
  const parse = (text) => new Map(text.trim().split('\n').map((l) => { const [n, ms] = l.split(' '); return [n, Number(ms)]; }));
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const tables = [
    ['one thread each', parse(await timeIn(false, 1)), parse(execFileSync(native, [String(size), String(rounds), '1'], { encoding: 'utf8' }))],
    [`threaded build on ${cores} threads, native on every core`, parse(await timeIn(true, cores)),
     parse(execFileSync(native, [String(size), String(rounds), '0'], { encoding: 'utf8' }))],
  ];
  for (const [title, browserTimes, nativeTimes] of tables) {
    console.log(`\n${size} x ${size}, ${title}; median of ${rounds}, ms; browser / native`);
    console.log('effect            browser    native   ratio');
    const ratios = [];
    for (const [name, ms] of browserTimes) {
      const n = nativeTimes.get(name);
      ratios.push(ms / n);
      console.log(`${name.padEnd(16)} ${ms.toFixed(3).padStart(8)} ${n.toFixed(3).padStart(9)} ${(ms / n).toFixed(2).padStart(7)}`);
    }
    ratios.sort((a, b) => a - b);
    console.log(`ratios: best ${ratios[0].toFixed(2)}, median ${ratios[ratios.length >> 1].toFixed(2)}, worst ${ratios[ratios.length - 1].toFixed(2)}`);
  }
} finally {
  await browser.close();
  server.kill();
}
