// The page's cost: the size of the single file a teacher hands out (raw and gzip) and of the
// folder's files, how long the single file takes from the disk to the first frame that shows
// its first prompt against a bare terminal page from the disk that writes the same prompt, in
// the same browser (Chromium, then Firefox), judged from pairs of the two loaded one after the
// other (in turns, first one then the other first), and the program's memory after one and
// after three passes. Run by bench/run-web on a built page (the web preset).
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import {
  launchBrowser, noteFrames, pageFolder, singlePage, typeLine, waitForText,
} from '../tests/web/browser.mjs';
import { moduleAsExpression } from '../web/inline.mjs';

const kFiles = ['index.html', 'page.css', 'page.js', 'storage.js', 'reports.js', 'blink.js',
                'fitting.js', 'dopkod.js', 'dopkod.wasm', 'xterm.mjs', 'xterm.css'];
const kPairs = 25;
const kRatioTarget = 1.15;
const kFirstPrompt = 'Введите два положительных целых десятичных числа:';
const kClosing = 'Для выхода из программы нажмите Esc';

// The yardsticks: the same terminal library and screen in one file, with no program. Empty, it
// is timed to its first frame; writing the program's first prompt in its colour the plain way
// (once the terminal is open), it is timed to the same event as the page: the first frame that
// shows the prompt.
async function barePage(writesPrompt) {
  const library = new URL('../node_modules/@xterm/xterm/', import.meta.url);
  const css = await readFile(new URL('css/xterm.css', library), 'utf8');
  const module = await readFile(new URL('lib/xterm.mjs', library), 'utf8');
  return `<!doctype html><meta charset="utf-8">
<link rel="icon" href="data:,"><style>${css}</style>
<div id="screen"></div>
<script type="module">
const { Terminal } = ${moduleAsExpression(module)};
window.term = new Terminal({ cols: 80, rows: 25, fontSize: 16, fontFamily: 'monospace' });
term.open(document.getElementById('screen'));
${writesPrompt ? `term.write(${JSON.stringify(`\x1b[92m${kFirstPrompt} `)});` : ''}
</script>`;
}

async function sizeOf(path) {
  const bytes = await readFile(path);
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// From the page's start to the first frame whose first row begins with `prompt` (any frame
// for an empty prompt), in a fresh tab.
async function timePromptFrame(browser, address, prompt) {
  const tab = await browser.newPage();
  await tab.evaluateOnNewDocument(noteFrames, prompt);
  await tab.goto(address);
  await tab.waitForFunction(() => window.firstPromptMs !== undefined);
  const ms = await tab.evaluate(() => window.firstPromptMs);
  await tab.close();
  return ms;
}

// The pages from the disk in pairs: the page and the bare page, one right after the other,
// each first in every other pair; and the empty page beside each pair. Each pair gives the
// ratio of the page's time to the bare page's, which the machine's load at that moment touches
// alike.
async function timeFirstFrames(browser, emptyAddress, bareAddress) {
  const prompt = [];
  const empty = [];
  const bare = [];
  const ratios = [];
  for (let i = 0; i < kPairs; ++i) {
    empty.push(await timePromptFrame(browser, emptyAddress, ''));
    let pageMs;
    let bareMs;
    if (i % 2 === 0) {
      bareMs = await timePromptFrame(browser, bareAddress, kFirstPrompt);
      pageMs = await timePromptFrame(browser, singlePage, kFirstPrompt);
    } else {
      pageMs = await timePromptFrame(browser, singlePage, kFirstPrompt);
      bareMs = await timePromptFrame(browser, bareAddress, kFirstPrompt);
    }
    prompt.push(pageMs);
    bare.push(bareMs);
    ratios.push(pageMs / bareMs);
  }
  return { prompt: median(prompt), empty: median(empty), bare: median(bare), ...middleHalf(ratios) };
}

// The median of the values and the middle half of them (from the first quartile to the third).
function middleHalf(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (fraction) => sorted[Math.round((sorted.length - 1) * fraction)];
  return { ratio: at(0.5), low: at(0.25), high: at(0.75) };
}

// The module's memory and the top of its heap.
function programMemory(page) {
  return page.evaluate(() => ({ memory: window.dopkod.HEAPU8.length, heapTop: window.dopkod._sbrk(0) }));
}

async function onePass(page, name) {
  for (const line of ['5 7', '-5 -7', '1', name]) await typeLine(page, line);
  await waitForText(page, kClosing);
}

async function measureMemory(browser) {
  const page = await browser.newPage();
  await page.goto(singlePage);
  await waitForText(page, kFirstPrompt);
  await onePass(page, 'report.txt');
  const afterOne = await programMemory(page);
  for (const name of ['second.txt', 'third.txt']) {
    await page.evaluate(() => window.term.input('\r'));
    await page.waitForFunction((closing) =>
      !window.term.buffer.active.getLine(21).translateToString().includes(closing), {}, kClosing);
    await onePass(page, name);
  }
  const afterThree = await programMemory(page);
  await page.close();
  return { afterOne, afterThree };
}

const kb = (n) => `${(n / 1000).toFixed(1)} KB`;

const scratch = await mkdtemp(join(tmpdir(), 'dopkod-bench-'));
const emptyFile = join(scratch, 'empty.html');
const bareFile = join(scratch, 'bare.html');
await writeFile(emptyFile, await barePage(false));
await writeFile(bareFile, await barePage(true));
try {
  const single = await sizeOf(new URL(singlePage));
  console.log(`Single file dopkod.html: ${kb(single.raw)} raw, ${kb(single.gzip)} gzip ` +
              '(target: at most 130 KB gzip)');
  console.log('The folder\'s files:');
  let gzip = 0;
  for (const name of kFiles) {
    const size = await sizeOf(pageFolder + name);
    gzip += size.gzip;
    console.log(`  ${name.padEnd(12)} ${kb(size.raw).padStart(10)} raw ${kb(size.gzip).padStart(10)} gzip`);
  }
  console.log(`  ${'all'.padEnd(12)} ${''.padStart(14)} ${kb(gzip).padStart(10)} gzip`);

  for (const [name, options] of [['Chromium', {}], ['Firefox', { firefox: true }]]) {
    const browser = await launchBrowser(options);
    try {
      const times = await timeFirstFrames(browser, pathToFileURL(emptyFile).href,
                                         pathToFileURL(bareFile).href);
      const verdict = times.ratio <= kRatioTarget ? 'within' : 'OVER';
      console.log(`${name}, from the disk (${kPairs} pairs, medians): first prompt ` +
                  `${times.prompt.toFixed(1)} ms; a bare terminal page writing the same prompt ` +
                  `${times.bare.toFixed(1)} ms; the pairs' ratio ${times.ratio.toFixed(2)}, middle ` +
                  `half ${times.low.toFixed(2)}-${times.high.toFixed(2)} (${verdict} the target ` +
                  `of ${kRatioTarget}); an empty terminal page's first frame ` +
                  `${times.empty.toFixed(1)} ms, ratio ${(times.prompt / times.empty).toFixed(2)}`);
      if (name === 'Chromium') {
        const { afterOne, afterThree } = await measureMemory(browser);
        console.log(`Module memory after one pass: ${kb(afterOne.memory)}, heap top ` +
                    `${afterOne.heapTop}; after three: ${kb(afterThree.memory)}, heap top ` +
                    `${afterThree.heapTop} (target: the same)`);
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  await rm(scratch, { recursive: true, force: true });
}
