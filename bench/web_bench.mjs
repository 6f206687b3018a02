// The page's cost: what a learner's browser fetches (raw and gzip), how long the first prompt
// takes against an empty terminal page in the same browser, and the program's memory after
// one and after three passes. Run by bench/run-web on a built page (the web preset).
import { readFile } from 'node:fs/promises';
import { gzipSync } from 'node:zlib';
import {
  launchBrowser, pageFolder, serveFolder, typeLine, waitForText,
} from '../tests/web/browser.mjs';

const kFiles = ['index.html', 'page.css', 'page.js', 'dopkod.js', 'dopkod.wasm', 'xterm.mjs', 'xterm.css'];
const kRuns = 7;
const kFirstPrompt = 'Введите два положительных целых десятичных числа:';
const kClosing = 'Для выхода из программы нажмите Esc';

// The yardstick: the same terminal library and screen, with no program, to its first frame.
const kEmptyPage = `<!doctype html><meta charset="utf-8">
<link rel="icon" href="data:,"><link rel="stylesheet" href="xterm.css">
<div id="screen"></div>
<script type="module">
import { Terminal } from './xterm.mjs';
const term = new Terminal({ cols: 80, rows: 25, fontSize: 16, fontFamily: 'monospace' });
term.onRender(() => { window.firstFrameMs ??= performance.now(); });
term.open(document.getElementById('screen'));
</script>`;

// Notes, from the page's start, when the terminal first renders a screen showing the prompt.
function notePromptFrame(prompt) {
  let term;
  Object.defineProperty(window, 'term', {
    get: () => term,
    set(value) {
      term = value;
      term.onRender(() => {
        if (window.firstPromptMs !== undefined) return;
        if (term.buffer.active.getLine(0).translateToString(true).startsWith(prompt)) {
          window.firstPromptMs = performance.now();
        }
      });
    },
  });
}

async function measureSizes() {
  const rows = [];
  for (const name of kFiles) {
    const bytes = await readFile(pageFolder + name);
    rows.push({ name, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length });
  }
  return rows;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timeFirstFrames(browser, base) {
  const prompt = [];
  const empty = [];
  for (let i = 0; i < kRuns; ++i) {
    const emptyPage = await browser.newPage();
    await emptyPage.goto(base + 'bench-empty.html');
    await emptyPage.waitForFunction(() => window.firstFrameMs !== undefined);
    empty.push(await emptyPage.evaluate(() => window.firstFrameMs));
    await emptyPage.close();

    const page = await browser.newPage();
    await page.evaluateOnNewDocument(notePromptFrame, kFirstPrompt);
    await page.goto(base);
    await page.waitForFunction(() => window.firstPromptMs !== undefined);
    prompt.push(await page.evaluate(() => window.firstPromptMs));
    await page.close();
  }
  return { prompt: median(prompt), empty: median(empty) };
}

// The module's memory and the top of its heap.
function programMemory(page) {
  return page.evaluate(() => ({ memory: window.dopkod.HEAPU8.length, heapTop: window.dopkod._sbrk(0) }));
}

async function onePass(page, name) {
  for (const line of ['5 7', '-5 -7', '1', name]) await typeLine(page, line);
  await waitForText(page, kClosing);
}

async function measureMemory(browser, base) {
  const page = await browser.newPage();
  await page.goto(base);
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

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

const { server, base } = await serveFolder(pageFolder, { '/bench-empty.html': kEmptyPage });
const browser = await launchBrowser();
try {
  const sizes = await measureSizes();
  console.log('Transfer size:');
  for (const { name, raw, gzip } of sizes) {
    console.log(`  ${name.padEnd(12)} ${kb(raw).padStart(10)} raw ${kb(gzip).padStart(10)} gzip`);
  }
  const raw = sizes.reduce((sum, r) => sum + r.raw, 0);
  const gzip = sizes.reduce((sum, r) => sum + r.gzip, 0);
  console.log(`  ${'all'.padEnd(12)} ${kb(raw).padStart(10)} raw ${kb(gzip).padStart(10)} gzip (target: under 400 KB gzip)`);

  const times = await timeFirstFrames(browser, base);
  console.log(`First prompt on the screen: ${times.prompt.toFixed(1)} ms; ` +
              `an empty terminal page's first frame: ${times.empty.toFixed(1)} ms ` +
              `(medians of ${kRuns}); ratio ${(times.prompt / times.empty).toFixed(2)} (target: within 1.5)`);

  const { afterOne, afterThree } = await measureMemory(browser, base);
  console.log(`Module memory after one pass: ${kb(afterOne.memory)}, heap top ${afterOne.heapTop}; ` +
              `after three: ${kb(afterThree.memory)}, heap top ${afterThree.heapTop} ` +
              `(target: the same)`);
} finally {
  await browser.close();
  server.close();
}
