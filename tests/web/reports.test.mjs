// The reports the program saves: listed in view, kept across a restart, a reload and another
// tab, deleted one by one, as many as the browser's storage holds, and a full storage told.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useBrowserAndFolder,
  answer, closePage, kPrompts, kReport57, nextPass, openPage, passOf57, savedReports,
  waitForEnd, waitForText,
} from './browser.mjs';

const shared = useBrowserAndFolder();

// Whether the element lies wholly inside the window.
function inView(page, selector) {
  return page.$eval(selector, (e) => {
    const box = e.getBoundingClientRect();
    return box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth;
  });
}

test('at 1280x800 the saved report, the ending and its restart button are in view at the end', async () => {
  const page = await openPage(shared.browser, shared.base, { viewport: { width: 1280, height: 800 } });
  await passOf57(page, 'отчёт.txt');
  await page.waitForSelector('#files a');
  assert.ok(await inView(page, '#files li:last-child'), 'after the save');
  await page.evaluate(() => window.term.input('\x1b'));
  await waitForEnd(page);
  for (const selector of ['#files li:last-child', '#ending-text', '#restart']) {
    assert.ok(await inView(page, selector), selector);
  }
  await closePage(page);
});

async function reportNames(page) {
  return (await savedReports(page)).map((r) => r.name);
}

test('restart, reload and a new tab keep the reports; delete removes one', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  await passOf57(page, 'первый.txt');
  await nextPass(page);
  await passOf57(page, 'второй.txt');
  await page.evaluate(() => window.term.input('\x1b'));
  await waitForEnd(page);
  const both = ['первый.txt', 'второй.txt'];
  assert.deepEqual(await reportNames(page), both);

  await page.click('#restart');
  await waitForText(page, kPrompts.first);
  assert.deepEqual(await reportNames(page), both, 'after a restart');

  await page.reload();
  await waitForText(page, kPrompts.first);
  const reloaded = await savedReports(page);
  assert.deepEqual(reloaded.map((r) => r.name), both, 'after a reload');
  assert.deepEqual(Buffer.from(reloaded[0].bytes), kReport57);

  const other = await openPage(shared.browser, shared.base, { context });
  assert.deepEqual(await reportNames(other), both, 'in a new tab');
  await other.click('#files li:first-child button');
  await other.waitForFunction(() => document.querySelectorAll('#files li').length === 1);
  assert.deepEqual(await reportNames(other), ['второй.txt']);
  // The first tab hears of it, and a reload finds the same.
  await page.waitForFunction(() => document.querySelectorAll('#files li').length === 1);
  await page.reload();
  await waitForText(page, kPrompts.first);
  assert.deepEqual(await reportNames(page), ['второй.txt'], 'deleted for good');
  await context.close();
});

test('twenty distinct report names in one run all save', async () => {
  const page = await openPage(shared.browser, shared.base);
  const names = Array.from({ length: 20 }, (_, i) => `report-${i + 1}.txt`);
  for (const [i, name] of names.entries()) {
    if (i > 0) await nextPass(page);
    await passOf57(page, name);
  }
  const reports = await savedReports(page);
  assert.deepEqual(reports.map((r) => r.name), names);
  for (const report of reports) assert.deepEqual(Buffer.from(report.bytes), kReport57, report.name);
  assert.equal(await page.$eval('#ending', (e) => 'status' in e.dataset), false, 'still running');
  await closePage(page);
});

test('a storage that refuses the report stops the program with 101 and says how to free it', async () => {
  const page = await openPage(shared.browser, shared.base);
  const session = await page.createCDPSession();
  await session.send('Storage.overrideQuotaForOrigin', {
    origin: new URL(shared.base).origin, quotaSize: 1,  // 0 would undo the override
  });
  await answer(page, kPrompts.first, '5 7');
  await answer(page, kPrompts.second, '-5 -7');
  await answer(page, kPrompts.save, '1');
  await answer(page, kPrompts.name, 'большой.txt');
  const end = await waitForEnd(page);
  assert.equal(end.status, 101);
  assert.match(end.text, /хранилище браузера заполнено/);
  assert.match(await page.$eval('#storage-note', (e) => e.hidden ? '' : e.textContent),
               /Удалите ненужные отчёты/);
  await closePage(page);
});

test('without the browser\'s storage the report is still offered, and the page says it will not last', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('denied', 'SecurityError'); } });
  });
  await page.goto(shared.base);
  await passOf57(page, 'отчёт.txt');
  const reports = await savedReports(page);
  assert.deepEqual(Buffer.from(reports[0].bytes), kReport57);
  assert.match(await page.$eval('#storage-note', (e) => e.hidden ? '' : e.textContent),
               /отчёты пропадут/);
  await context.close();
});
