// What the browser tests and the benchmark share: the built page (its folder served on
// 127.0.0.1 at a random port, or its single file opened from the disk), a headless Chromium
// or Firefox driven by puppeteer-core, the golden files, and the steps of the program's
// dialogue.
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { after, before } from 'node:test';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

// Where the web build puts the page: its folder, and the single file beside it.
export const pageFolder = new URL('../../build-web/page/', import.meta.url).pathname;
export const singlePage = new URL('../../build-web/dopkod.html', import.meta.url).href;

export function readFixture(name) {
  return readFileSync(new URL(`../fixtures/${name}`, import.meta.url));
}

// The golden files' lines, each split at its tab.
function fixtureFields(name) {
  return readFixture(name).toString('utf8').split('\n').filter(Boolean)
    .map((line) => [line.slice(0, line.indexOf('\t')), line.slice(line.indexOf('\t') + 1)]);
}

// The program's prompts and messages by name, as the screen shows them (blanks after them
// aside).
export const kPrompts = Object.fromEntries(
  fixtureFields('prompts.txt').map(([name, text]) => [name, text.trimEnd()]));
// Both demonstrations of 5 7 and -5 -7: each row's text and the PC colour of its first
// character.
export const kRows57 = fixtureFields('rows-5-7.txt').map(([colour, text]) => [text, Number(colour)]);
export const kReport57 = readFixture('report-5-7.txt');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// Serves `folder` as static files. `extra` maps a path (such as "/x.html") to its text, or to
// null for a file that is missing; `types` overrides the content types by extension, and
// `headers` are sent with every file. The paths asked for are noted in `requests`, in order.
export async function serveFolder(folder = pageFolder, extra = {}, types = {}, headers = {}) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests.push(path);
    const file = join(folder, normalize(path === '/' ? '/index.html' : path));
    try {
      if (extra[path] === null) throw new Error('missing');
      const body = path in extra ? extra[path] : await readFile(file);
      const type = types[extname(file)] ?? kTypes[extname(file)] ?? 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type, ...headers });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, base: `http://127.0.0.1:${server.address().port}/` };
}

// The first of `names` found in a folder on PATH.
function onPath(names, fallback) {
  for (const folder of (process.env.PATH ?? '').split(':')) {
    for (const name of names) {
      if (folder && existsSync(join(folder, name))) return join(folder, name);
    }
  }
  return fallback;
}

// A headless Chromium (the one named by CHROMIUM, else the first on PATH), without the sandbox
// only as root, where it cannot have one; or with `{ firefox: true }` a headless Firefox (named
// by FIREFOX, else the first on PATH), driven through WebDriver BiDi.
export function launchBrowser({ firefox = false } = {}) {
  if (firefox) {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX ?? onPath(['firefox-esr', 'firefox'], '/usr/bin/firefox-esr'),
      headless: true,
    });
  }
  const root = process.getuid?.() === 0;
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? onPath(['chromium', 'chromium-browser'], '/usr/bin/chromium'),
    headless: true,
    args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

// Runs in a page before its own scripts, where the page makes its terminal `window.term`:
// notes the first row of the terminal's first frame (`window.firstFrameRow`) and when a frame
// first shows a first row that begins with `prompt` (`window.firstPromptMs`, from the start).
export function noteFrames(prompt) {
  let term;
  Object.defineProperty(window, 'term', {
    get: () => term,
    set(value) {
      term = value;
      term.onRender(() => {
        const row = term.buffer.active.getLine(0).translateToString(true);
        window.firstFrameRow ??= row.trimEnd();
        if (window.firstPromptMs === undefined && row.startsWith(prompt)) {
          window.firstPromptMs = performance.now();
        }
      });
    },
  });
}

// One browser (as launchBrowser takes `options`) and the page's folder on a local server for a
// test file's tests: started before them and closed after them. `.browser` and `.base` of what
// it returns are set once they run.
export function useBrowserAndFolder(options) {
  const shared = {};
  before(async () => {
    shared.served = await serveFolder();
    shared.base = shared.served.base;
    shared.browser = await launchBrowser(options);
  });
  after(async () => {
    await shared.browser?.close();
    shared.served?.server.close();
  });
  return shared;
}

// A tab in a browser context of its own (its own storage), at `address`, once the program
// shows its first prompt (unless `waitForPrompt` is false).
export async function openPage(browser, address, { viewport, waitForPrompt = true, context } = {}) {
  const own = context ?? await browser.createBrowserContext();
  const page = await own.newPage();
  if (viewport) await page.setViewport(viewport);
  await page.goto(address);
  if (waitForPrompt) await waitForStart(page);
  return page;
}

// Waits for the program's first prompt, and for the list to hold the reports stored before.
export async function waitForStart(page) {
  await waitForText(page, kPrompts.first);
  await page.waitForSelector('#reports[aria-busy="false"]', { timeout: 15000 });
}

// Reloads the tab, to the program's first prompt and the stored reports listed.
export async function reloadPage(page) {
  await page.reload();
  await waitForStart(page);
}

// Closes the tab with its context.
export async function closePage(page) {
  await page.browserContext().close();
}

// The screen's rows as text, trailing blanks kept.
export function screenRows(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; ++y) {
      rows.push(buffer.getLine(buffer.baseY + y).translateToString(false));
    }
    return rows;
  });
}

// Waits until some row of the screen contains `text`.
export function waitForText(page, text) {
  return page.waitForFunction((wanted) => {
    const buffer = window.term?.buffer.active;
    for (let y = 0; buffer && y < window.term.rows; ++y) {
      if (buffer.getLine(buffer.baseY + y).translateToString(true).includes(wanted)) return true;
    }
    return false;
  }, { timeout: 15000 }, text);
}

// Types a line as the terminal would send it (the characters, then Enter).
export async function typeLine(page, text) {
  await page.evaluate((t) => window.term.input(t + '\r'), text);
}

export async function answer(page, prompt, line) {
  await waitForText(page, prompt);
  await typeLine(page, line);
}

// One pass with 5 7 and -5 -7, saved to `name` (not saved when `name` is null), to its
// closing prompt.
export function passOf57(page, name) {
  return passOf(page, ['5 7', '-5 -7'], name);
}

// One pass with the two lines of numbers, saved to `name` (not saved when `name` is null), to
// its closing prompt.
export async function passOf(page, [positive, negative], name) {
  await answer(page, kPrompts.first, positive);
  await answer(page, kPrompts.second, negative);
  await answer(page, kPrompts.save, name === null ? '2' : '1');
  if (name !== null) await answer(page, kPrompts.name, name);
  await waitForText(page, kPrompts.closing);
}

// Enter at the closing prompt, and the next pass's first prompt on a cleared screen.
export async function nextPass(page) {
  await page.evaluate(() => window.term.input('\r'));
  await page.waitForFunction((first, closing) => {
    const buffer = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; ++y) rows.push(buffer.getLine(y).translateToString(true));
    return rows[0].startsWith(first) && !rows.some((row) => row.includes(closing));
  }, { timeout: 15000 }, kPrompts.first, kPrompts.closing);
}

// Waits for the end of the program as the page shows it: its status, the line that tells it,
// and what it means to the learner.
export async function waitForEnd(page) {
  await page.waitForSelector('#ending[data-status]', { timeout: 15000 });
  return page.$eval('#ending', (e) => ({
    status: Number(e.dataset.status),
    text: e.querySelector('#ending-text').textContent,
    why: e.querySelector('#ending-why').textContent,
  }));
}

// The saved reports the page lists: name, the download's name, size shown, whether the page
// says it is not kept in the browser's storage, and the bytes behind the download.
export function savedReports(page) {
  return page.$$eval('#files a', (links) => Promise.all(links.map(async (a) => ({
    name: a.dataset.name,
    download: a.download,
    size: Number(a.dataset.size),
    notKept: a.parentElement.querySelector('.not-kept')?.textContent ?? null,
    bytes: Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())),
  }))));
}

// From now on notes in the page the element's text and each text it takes, in order, as a
// screen reader would be told of it (`window.textsTaken[selector]`); with `{ added: true }`,
// of each change only the text it adds at the end, or the whole text where it adds none.
export function noteTexts(page, selector, { added = false } = {}) {
  return page.evaluate((wanted, onlyAdded) => {
    window.textsTaken ??= {};
    const element = document.querySelector(wanted);
    let last = element.textContent;
    const texts = (window.textsTaken[wanted] = [last]);
    new MutationObserver(() => {
      const text = element.textContent;
      texts.push(onlyAdded && text.startsWith(last) ? text.slice(last.length) : text);
      last = text;
    }).observe(element, { childList: true, characterData: true, subtree: true });
  }, selector, added);
}

// The texts noted for the element since noteTexts.
export function textsTaken(page, selector) {
  return page.evaluate((wanted) => window.textsTaken[wanted], selector);
}

// With the reader mode on, a pass without saving typed on the keyboard, then Enter at the
// closing prompt: what each change of the terminal's live region added from the closing
// prompt on, until it has read out the next pass's first prompt.
export async function announcedAroundClosing(page) {
  if (!(await page.$eval('#reader-mode', (e) => e.checked))) await page.click('#reader-mode');
  await page.focus('.xterm-helper-textarea');
  for (const [prompt, line] of [[kPrompts.first, '5 7'], [kPrompts.second, '-5 -7'], [kPrompts.save, '2']]) {
    await waitForText(page, prompt);
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
  await waitForText(page, kPrompts.closing);
  await noteTexts(page, '.live-region', { added: true });
  await page.keyboard.press('Enter');
  await page.waitForFunction((first) => window.textsTaken['.live-region'].some((text) => text.includes(first)),
                             { timeout: 15000 }, kPrompts.first);
  return textsTaken(page, '.live-region');
}
