// The page as it is handed out: the single file opened from the disk, the folder on servers
// good and bad, and what the page says where the program cannot start.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import { pathToFileURL } from 'node:url';
import {
  closePage, kReport57, launchBrowser, openPage, pageFolder, passOf57, savedReports,
  serveFolder, singlePage, waitForEnd,
} from './browser.mjs';

let browser;
const servers = [];

// Serves the page's folder as `serveFolder` does, closed at the end however the test went.
async function serve(extra, types) {
  const served = await serveFolder(pageFolder, extra, types);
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
    ['dopkod.js', 'dopkod.wasm', 'index.html', 'page.css', 'page.js', 'xterm.css', 'xterm.mjs']);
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

// Where the program cannot start, the page says so in the screen's place.
async function startFailure(page) {
  await page.waitForSelector('#start-failure:not([hidden])', { timeout: 15000 });
  return page.$eval('#start-failure', (e) => ({
    text: e.textContent, role: e.getAttribute('role'),
    screenHidden: document.getElementById('screen').hidden,
  }));
}

test('a module that is missing, refused or not WebAssembly, and a folder opened from the disk: the page says what to do', async () => {
  const cases = [
    ['.wasm missing', { '/dopkod.wasm': null }, /dopkod\.wasm \(ответ сервера: 404\)/],
    ['.wasm not a module', { '/dopkod.wasm': '<html>Not found</html>' }, /dopkod\.wasm повреждён/],
    ['the glue missing', { '/dopkod.js': null }, /все файлы папки/],
  ];
  for (const [name, extra, message] of cases) {
    const served = await serve(extra);
    const page = await openPage(browser, served.base, { waitForPrompt: false });
    const failure = await startFailure(page);
    assert.match(failure.text, message, name);
    assert.deepEqual([failure.role, failure.screenHidden], ['alert', true], name);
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

test('a server that types the .wasm as plain bytes still starts the program, each file fetched once', async () => {
  const served = await serve({}, { '.wasm': 'application/octet-stream' });
  const page = await openPage(browser, served.base);
  // A preload hint that the page's own request does not match would fetch its file twice.
  assert.deepEqual([...served.requests].sort(),
    ['/', '/dopkod.js', '/dopkod.wasm', '/page.css', '/page.js', '/xterm.css', '/xterm.mjs']);
  await closePage(page);
});
