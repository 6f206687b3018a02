// The page as it is handed out: the single file opened from the disk, the folder on servers
// good and bad, and what the page says where the program cannot start.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readdir, readFile } from 'node:fs/promises';
import { dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  closePage, kReport57, launchBrowser, openPage, pageFolder, passOf57, savedReports,
  serveFolder, singlePage, waitForEnd,
} from './browser.mjs';

let browser;
const servers = [];

const singleFile = fileURLToPath(singlePage);

// Serves a folder as `serveFolder` does, closed at the end however the test went.
async function serve(extra, types, headers, folder = pageFolder) {
  const served = await serveFolder(folder, extra, types, headers);
  servers.push(served.server);
  return served;
}

before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  for (const server of servers) server.close();
});

test('the page\'s folder holds the page\'s own files only', async () => {
  assert.deepEqual((await readdir(pageFolder)).sort(),
    ['blink.js', 'dopkod.js', 'dopkod.wasm', 'fitting.js', 'index.html', 'page.css', 'page.js',
     'reports.js', 'storage.js', 'xterm.css', 'xterm.mjs']);
});

test('the single file from the disk runs the saving pass and offers the 158-byte report', async () => {
  const page = await openPage(browser, singlePage);
  await passOf57(page, 'отчёт.txt');
  const reports = await savedReports(page);
  assert.deepEqual(reports.map((r) => [r.name, r.size]), [['отчёт.txt', 158]]);
  assert.deepEqual(Buffer.from(reports[0].bytes), kReport57);
  await page.evaluate(() => window.term.input('\x1b'));
  assert.equal((await waitForEnd(page)).status, 0);
  assert.equal(await page.$$eval('script[src], link[href]:not([rel="icon"])', (e) => e.length), 0,
               'nothing fetched');
  await closePage(page);
});

// Where the program cannot start, the page says so in the screen's place, and beside it.
async function startFailure(page) {
  await page.waitForSelector('#start-failure', { visible: true, timeout: 15000 });
  return page.$eval('#start-failure', (e) => ({
    text: e.textContent, role: e.getAttribute('role'),
    screenHidden: getComputedStyle(document.getElementById('screen')).display === 'none',
    ending: document.getElementById('ending').innerText.trim(),
  }));
}

test('a module that is missing, refused or not WebAssembly, a script of the wrong type, and a folder opened from the disk: the page says what to do', async () => {
  const kPlainBytes = { '.mjs': 'application/octet-stream' };
  const cases = [
    ['.wasm missing', { '/dopkod.wasm': null }, {}, /dopkod\.wasm \(ответ сервера: 404\)/],
    ['.wasm not a module', { '/dopkod.wasm': '<html>Not found</html>' }, {}, /dopkod\.wasm повреждён/],
    ['the glue missing', { '/dopkod.js': null }, {}, /все файлы папки/],
    ['.mjs as plain bytes', {}, kPlainBytes,
     /файл xterm\.mjs с типом «application\/octet-stream».*\.mjs и \.js с типом text\/javascript.*один файл dopkod\.html/],
  ];
  for (const [name, extra, types, message] of cases) {
    const served = await serve(extra, types);
    const page = await openPage(browser, served.base, { waitForPrompt: false });
    const failure = await startFailure(page);
    assert.match(failure.text, message, name);
    assert.deepEqual([failure.role, failure.screenHidden, failure.ending],
                     ['alert', true, 'Программа не запустилась.'], name);
    await closePage(page);
  }
  const page = await openPage(browser, pathToFileURL(pageFolder + 'index.html').href,
                              { waitForPrompt: false });
  assert.match((await startFailure(page)).text, /Откройте вместо неё файл dopkod\.html/);
  await closePage(page);

  const noWasm = await browser.createBrowserContext();
  const tab = await noWasm.newPage();
  await tab.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
  await tab.goto(singlePage);
  assert.match((await startFailure(tab)).text, /не выполняет WebAssembly/);
  await noWasm.close();
});

test('a content security policy that forbids WebAssembly or the inline scripts: the page names it, with no script if it must', async () => {
  const policy = (sources) => ({ 'Content-Security-Policy': `script-src ${sources}` });
  const folder = await serve({}, {}, policy("'self'"));
  const single = await serve({}, {}, policy("'self' 'unsafe-inline'"), dirname(singleFile));
  for (const [name, address] of [['the folder', folder.base], ['the single file', `${single.base}dopkod.html`]]) {
    const page = await openPage(browser, address, { waitForPrompt: false });
    const failure = await startFailure(page);
    assert.match(failure.text, /Content-Security-Policy.*'wasm-unsafe-eval'/, name);
    assert.doesNotMatch(failure.text, /dopkod\.wasm/, name);
    await closePage(page);
  }

  // No script runs at all: the style sheet's own message comes after a few seconds.
  const scriptless = await serve({}, {}, policy("'self'"), dirname(singleFile));
  const page = await openPage(browser, `${scriptless.base}dopkod.html`, { waitForPrompt: false });
  await page.waitForFunction(() =>
    getComputedStyle(document.getElementById('silent-failure')).visibility === 'visible', { timeout: 15000 });
  const shown = await page.evaluate(() => document.querySelector('main').innerText);
  assert.match(shown, /браузер не выполнил скрипты страницы.*Content-Security-Policy.*dopkod\.html с диска/s);
  assert.match(shown, /Программа не запустилась\./);
  assert.doesNotMatch(shown, /загружается/);
  await closePage(page);
});

test('over a slow link the single file shows its heading and that the program is loading from its first kilobytes', async () => {
  const bytes = await readFile(singleFile);
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const server = createServer(async (request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.write(bytes.subarray(0, 24000));
    await released;
    response.end(bytes.subarray(24000));
  });
  servers.push(server);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const loading = page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => {
    const heading = document.querySelector('h1');
    const ending = document.getElementById('ending-text');
    return heading?.getBoundingClientRect().height > 0 && ending?.getBoundingClientRect().height > 0 &&
      ending.textContent === 'Программа загружается…';
  }, { timeout: 15000 });
  release();
  await loading;
  await context.close();
});

test('a server that types the .wasm as plain bytes still starts the program, each file fetched once', async () => {
  const served = await serve({}, { '.wasm': 'application/octet-stream' });
  const page = await openPage(browser, served.base);
  // A preload hint that the page's own request does not match would fetch its file twice.
  assert.deepEqual([...served.requests].sort(),
    ['/', '/blink.js', '/dopkod.js', '/dopkod.wasm', '/fitting.js', '/page.css', '/page.js',
     '/reports.js', '/storage.js', '/xterm.css', '/xterm.mjs']);
  await closePage(page);
});
