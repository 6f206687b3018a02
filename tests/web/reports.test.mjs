// The reports the program saves: listed in view, kept across a restart, a reload and another
// tab, deleted one by one and brought back, and never lost to the browser's storage: full,
// cleared, missing or not promised for good, it costs neither the report nor the pass.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useBrowserAndFolder,
  answer, closePage, kPrompts, kReport57, nextPass, openPage, passOf, passOf57, savedReports,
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

// A tab in a context of its own after two saving passes, to "первый.txt" and "второй.txt".
async function afterTwoReports() {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  await passOf57(page, 'первый.txt');
  await nextPass(page);
  await passOf57(page, 'второй.txt');
  return { context, page };
}

test('restart, reload and a new tab keep the reports; delete removes one', async () => {
  const { context, page } = await afterTwoReports();
  await page.evaluate(() => window.term.input('\x1b'));
  await waitForEnd(page);
  const both = ['первый.txt', 'второй.txt'];
  assert.deepEqual(await reportNames(page), both);

  await page.click('#restart');
  await waitForText(page, kPrompts.first);
  assert.deepEqual(await reportNames(page), both, 'after a restart');

  // The reload comes once the storage holds both, and the list is read once the page has read
  // the folder again.
  await page.waitForFunction(() => document.querySelectorAll('#files a[data-kept="true"]').length === 2);
  await page.reload();
  await waitForText(page, kPrompts.first);
  await page.waitForFunction(() => document.querySelectorAll('#files a').length === 2);
  const reloaded = await savedReports(page);
  assert.deepEqual(reloaded.map((r) => r.name), both, 'after a reload');
  assert.deepEqual(Buffer.from(reloaded[0].bytes), kReport57);

  const other = await openPage(shared.browser, shared.base, { context });
  assert.deepEqual(await reportNames(other), both, 'in a new tab');
  await other.click('#files li:first-child button');
  await other.waitForFunction(() => document.querySelectorAll('#files a').length === 1);
  assert.deepEqual(await reportNames(other), ['второй.txt']);
  // The first tab hears of it, and a reload finds the same.
  await page.waitForFunction(() => document.querySelectorAll('#files a').length === 1);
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

test('a second save under one name holds the second pass\'s bytes alone, listed once and after a reload', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  // The page lists a saved report before the program shows its closing prompt.
  await passOf(page, ['31000 31000', '-31000 -31000'], 'отчёт.txt');
  await nextPass(page);
  await passOf57(page, 'отчёт.txt');
  const expectSecondAlone = async (when) => {
    const reports = await savedReports(page);
    assert.deepEqual(reports.map((r) => r.name), ['отчёт.txt'], when);
    assert.deepEqual(Buffer.from(reports[0].bytes), kReport57, when);
  };
  await expectSecondAlone('after the second save');
  await page.reload();
  await waitForText(page, kPrompts.first);
  await expectSecondAlone('after a reload');
  await context.close();
});

function isRunning(page) {
  return page.$eval('#ending', (e) => !('status' in e.dataset));
}

// Waits until the page lists `name`, and says it is not kept (a text to match) or that it is
// (and the storage holds it).
function waitForKept(page, name, notKept) {
  return page.waitForFunction((wanted, pattern) => {
    const link = [...document.querySelectorAll('#files a')].find((a) => a.dataset.name === wanted);
    const note = link?.parentElement.querySelector('.not-kept')?.textContent ?? null;
    if (!link) return false;
    return pattern === null ? note === null && link.dataset.kept === 'true'
      : note !== null && new RegExp(pattern).test(note);
  }, {}, name, notKept);
}

function storageNote(page) {
  return page.$eval('#storage-note', (e) => (e.hidden ? '' : e.textContent));
}

// Leaves the page by a reload and stays: whether the page asked first. The browser asks only
// on a page the user has acted on: a click on its heading.
async function asksBeforeLeaving(page) {
  await page.click('h1');
  const asked = new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      resolve(dialog.type());
      await dialog.dismiss();
    });
  });
  page.reload().catch(() => {});  // the question dismissed, the page stays
  return (await waitAtMost(5000, asked)) === 'beforeunload';
}

function waitAtMost(ms, promise) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms, null))]);
}

test('a storage with no room: the passes go on, the reports are listed whole and marked, and kept once a deletion makes room', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  const session = await page.createCDPSession();
  const origin = new URL(shared.base).origin;
  await session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });  // 0 undoes it
  await passOf57(page, 'первый.txt');
  await nextPass(page);
  await passOf57(page, 'второй.txt');
  for (const name of ['первый.txt', 'второй.txt']) {
    await waitForKept(page, name, 'хранилище для этой страницы заполнено.*Скачайте');
  }
  for (const report of await savedReports(page)) {
    assert.deepEqual([report.size, Buffer.from(report.bytes)], [158, kReport57], report.name);
  }
  assert.ok(await isRunning(page), 'the program goes on');

  // The room the deletion of a report makes, as the browser's quota shows it.
  await session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1e9 });
  await page.click('#files li:first-child button');
  await waitForKept(page, 'второй.txt', null);
  await page.reload();
  await waitForText(page, kPrompts.first);
  assert.deepEqual(await reportNames(page), ['второй.txt'], 'kept after the deletion');
  await context.close();
});

// Ways the storage refuses a report for a while: why the list gives, whether it refuses the
// report as it is saved (full) or after it kept it (its data cleared), what makes it refuse,
// and what lets it take reports again.
const kRefusals = [
  ['quota refused, then lifted', 'хранилище для этой страницы заполнено.*Скачайте', 'at the save',
    (session, origin) => session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 }),
    (session, origin) => session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1e9 })],
  ['site data cleared mid-visit', 'данные этого сайта в браузере очищены.*Скачайте', 'after it',
    (session, origin) => session.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' }),
    async () => {}],
];

test('storage refused for a while: the passes go on, the page asks before it is left, and the next save keeps every earlier report, for good', async () => {
  for (const [name, note, when, refuse, restore] of kRefusals) {
    const context = await shared.browser.createBrowserContext();
    const page = await openPage(shared.browser, shared.base, { context });
    const session = await page.createCDPSession();
    const origin = new URL(shared.base).origin;
    if (when === 'at the save') await refuse(session, origin);
    await passOf57(page, 'первый.txt');
    if (when === 'after it') {
      await waitForKept(page, 'первый.txt', null);
      await refuse(session, origin);
    }
    await waitForKept(page, 'первый.txt', note);
    assert.match(await storageNote(page), /пропадёт отчёт, которого нет в браузере: первый\.txt\. Скачайте/, name);
    assert.ok(await isRunning(page), `${name}: the program goes on`);
    assert.ok(await asksBeforeLeaving(page), `${name}: asks before the page is left`);

    await restore(session, origin);
    await nextPass(page);
    await passOf57(page, 'второй.txt');
    const names = ['первый.txt', 'второй.txt'];
    for (const report of names) await waitForKept(page, report, null);
    assert.doesNotMatch(await storageNote(page), /Если закрыть или обновить страницу/, name);
    await page.reload();
    await waitForText(page, kPrompts.first);
    const reports = await savedReports(page);
    assert.deepEqual(reports.map((r) => r.name), names, `${name}: after a reload`);
    for (const report of reports) assert.deepEqual(Buffer.from(report.bytes), kReport57, report.name);
    await context.close();
  }
});

test('a storage whose open never answers: the pass ends, its report listed as not kept', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    IDBFactory.prototype.open = () => ({});  // a request that never answers
  });
  await page.goto(shared.base);
  await passOf57(page, 'отчёт.txt');
  await waitForKept(page, 'отчёт.txt', 'хранилище не отвечает.*Скачайте');
  const reports = await savedReports(page);
  assert.deepEqual(Buffer.from(reports[0].bytes), kReport57);
  assert.match(await storageNote(page), /пропадёт отчёт, которого нет в браузере: отчёт\.txt/);
  await page.evaluate(() => window.term.input('\x1b'));
  assert.equal((await waitForEnd(page)).status, 0);
  await context.close();
});

test('a deletion can be undone until the next report', async () => {
  const { context, page } = await afterTwoReports();
  await page.click('#files li:first-child button');
  await page.waitForSelector('#files li.deleted');
  assert.deepEqual(await reportNames(page), ['второй.txt']);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
               'Вернуть первый.txt', 'the way back has the focus');
  await page.keyboard.press('Enter');
  // Back in the list at once, and in the storage once it has answered.
  await page.waitForFunction(() => document.querySelectorAll('#files a[data-kept="true"]').length === 2);
  await page.reload();
  await waitForText(page, kPrompts.first);
  assert.deepEqual(await reportNames(page), ['первый.txt', 'второй.txt'], 'back for good');

  await page.click('#files li:first-child button');
  await page.waitForSelector('#files li.deleted');
  await passOf57(page, 'третий.txt');
  assert.equal(await page.$('#files li.deleted'), null, 'no way back after the next report');
  await page.reload();
  await waitForText(page, kPrompts.first);
  assert.deepEqual(await reportNames(page), ['второй.txt', 'третий.txt']);
  await context.close();
});

test('the page says on every load that the browser has not promised to keep the reports, and asks it when it first keeps one', async () => {
  for (const [name, permissions, note] of [['refused', [], /не обещал хранить отчёты всегда/],
                                           ['granted', ['persistent-storage'], null]]) {
    const context = await shared.browser.createBrowserContext();
    await context.overridePermissions(new URL(shared.base).origin, permissions);
    const page = await openPage(shared.browser, shared.base, { context });
    const noteShown = async (when) => {
      if (note) {
        await page.waitForSelector('#storage-note:not([hidden])');
        assert.match(await storageNote(page), note, `${name}: ${when}`);
      } else {
        await page.waitForFunction(() => navigator.storage.persisted());
        assert.equal(await storageNote(page), '', `${name}: ${when}`);
      }
    };
    await noteShown('at the first load');
    await passOf57(page, 'отчёт.txt');
    await waitForKept(page, 'отчёт.txt', null);
    await noteShown('after the save');
    await page.reload();
    await waitForText(page, kPrompts.first);
    await noteShown('after a reload');
    await context.close();
  }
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
