// The effects' worker: the page's own thread never runs an effect. It loads
// the module (the build with threads where the page is cross-origin
// isolated), hands the page the catalogue, and runs one effect at a time.
// A run is cancelled by ending this worker.
'use strict';

let module = null;
let run = null;
// The threads an effect may use: the threaded build's workers, made as it
// loads, one a core (a thread asked for beyond them could not start while
// this worker waits for it); 1 in the other build.
let threadsAvailable = 1;

// A picture's RGBA bytes copied into the module's memory.
function into_module(bytes) {
  const at = module._malloc(bytes.length);
  if (!at) throw new Error('not enough memory for the picture');
  module.HEAPU8.set(bytes, at);
  return at;
}

async function start(threads) {
  const script = new URL(threads ? 'korel32-threads.js' : 'korel32.js', self.location.href).href;
  importScripts(script);
  // The module's threads load the same script, which a worker must name.
  module = await Korel32Module({ mainScriptUrlOrBlob: script });
  threadsAvailable = threads ? Math.max(1, navigator.hardwareConcurrency || 1) : 1;
  module._kr32web_set_threads(threadsAvailable);
  run = module.cwrap('kr32web_run', 'string', [
    'string', 'string', 'number', 'number', 'number', 'number', 'number', 'number', 'number',
    'number', 'number', 'number', 'number', 'number', 'number', 'number']);
  const catalogue = JSON.parse(module.UTF8ToString(module._kr32web_catalogue()));
  postMessage({ type: 'ready', catalogue, threads, threadsAvailable });
}

function effect(job) {
  const picture = into_module(job.picture.data);
  const second = job.second ? into_module(job.second.data) : 0;
  const r = job.rect || [0, 0, 0, 0];
  const error = run(job.effect, job.options, picture, job.picture.width, job.picture.height, r[0], r[1], r[2], r[3],
                    second, job.second ? job.second.width : 0, job.second ? job.second.height : 0, job.seed >>> 0,
                    job.frames ? 1 : 0, job.frameBytes, job.maxPixels);
  module._free(picture);
  if (second) module._free(second);
  if (error) return { type: 'failed', id: job.id, error };
  const width = module._kr32web_result_width(), height = module._kr32web_result_height();
  const bytes = width * height * 4;
  const pixels = module.HEAPU8.slice(module._kr32web_result(), module._kr32web_result() + bytes);
  const frames = [];
  for (let i = 0; i < module._kr32web_frame_count(); ++i) {
    const at = module._kr32web_frame(i);
    frames.push(module.HEAPU8.slice(at, at + bytes).buffer);
  }
  return {
    type: 'done', id: job.id, width, height, pixels: pixels.buffer, frames, ms: module._kr32web_result_ms(),
    digest: module.UTF8ToString(module._kr32web_result_digest()),
    framesCounted: module._kr32web_frames_counted(), framesOverBudget: module._kr32web_frames_over_budget() !== 0,
  };
}

onmessage = async (event) => {
  const job = event.data;
  try {
    if (job.type === 'start') return await start(job.threads);
    if (job.type === 'time') {  // web/bench/bench.mjs
      const threads = Math.min(Math.max(1, job.threads), threadsAvailable);
      const text = module.UTF8ToString(module._kr32web_time_effects(job.size, job.rounds, threads));
      return postMessage({ type: 'timed', text });
    }
    const answer = effect(job);
    postMessage(answer, answer.type === 'done' ? [answer.pixels, ...answer.frames] : []);
  } catch (e) {
    postMessage({ type: 'failed', id: job.id, error: String(e && e.message || e) });
  }
};
