// The exhaustive run of short texts in the page's WebAssembly build, under Node: the module
// (web/module/short_texts_module.cpp) walks each chunk; workers share the chunks out, one a core
// by default; this side folds the chunks' digests in order and prints them as the native run does
// (tests/core/exhaustive/short_texts_run.cpp), so that the lines can be compared.
//   node short_texts_run.mjs --module varnitz_short_texts.wasm [--max-length N] [--threads N]
import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

function hex(digest) {
    return '0x' + BigInt.asUintN(64, digest).toString(16).padStart(16, '0');
}

if (isMainThread) {
    const args = process.argv.slice(2);
    const option = (name, fallback) => {
        const i = args.indexOf(name);
        return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
    };
    const modulePath = option('--module', null);
    if (modulePath === null) {
        console.error('usage: node short_texts_run.mjs --module <wasm> [--max-length N] [--threads N]');
        process.exit(2);
    }
    const module = new WebAssembly.Module(readFileSync(modulePath));
    const run = new WebAssembly.Instance(module, {}).exports;
    const maxLength = Number(option('--max-length', String(run.max_length())));
    const threads = Number(option('--threads', String(Math.min(2, availableParallelism()))));
    if (!(maxLength >= 0 && maxLength <= run.max_length() && threads >= 1)) {
        console.error('--max-length must be 0 to ' + run.max_length() + ', --threads at least 1');
        process.exit(2);
    }

    const jobs = [];
    for (let length = 0; length <= maxLength; ++length) {
        for (let chunk = 0; chunk < run.chunk_count(length); ++chunk) jobs.push({ length, chunk });
    }
    const digests = new Array(jobs.length);
    const start = Date.now();
    let next = 0;
    let finished = 0;
    await new Promise((resolve, reject) => {
        for (let t = 0; t < threads; ++t) {
            const worker = new Worker(new URL(import.meta.url), { workerData: { module } });
            const give = () => {
                if (next < jobs.length) {
                    worker.postMessage({ job: next, ...jobs[next] });
                    ++next;
                } else {
                    worker.terminate();
                    if (++finished === threads) resolve();
                }
            };
            worker.on('message', ({ job, digest }) => {
                digests[job] = digest;
                give();
            });
            worker.on('error', reject);
            give();
        }
    });

    let texts = 0n;
    for (let length = 0; length <= maxLength; ++length) texts += run.text_count(length);
    console.log(`texts: ${texts} (lengths 0 to ${maxLength}, WebAssembly under Node ${process.version})`);
    let upTo = run.fnv_offset();
    let job = 0;
    for (let length = 0; length <= maxLength; ++length) {
        let digest = run.fnv_offset();
        for (let chunk = 0; chunk < run.chunk_count(length); ++chunk) digest = run.fold(digest, digests[job++]);
        upTo = run.fold(upTo, digest);
        console.log(`digest of length ${length}: ${hex(digest)}`);
        console.log(`digest up to length ${length}: ${hex(upTo)}`);
    }
    console.log(`time: ${((Date.now() - start) / 1000).toFixed(1)} s wall, ${threads} threads`);
} else {
    const run = new WebAssembly.Instance(workerData.module, {}).exports;
    parentPort.on('message', ({ job, length, chunk }) => {
        parentPort.postMessage({ job, digest: run.walk_chunk(length, chunk) });
    });
}
