// The reports the program saves: listed in view, kept across a restart, a reload and another
// tab, deleted one by one and brought back, and never lost to the browser's storage: full,
// cleared, missing or not promised for good, it costs neither the report nor the pass.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useBrowserAndFolder,
  answer, closePage, kPrompts, kReport57, nextPass, noteTexts, openPage, passOf, passOf57,
  reloadPage, savedReports, textsTaken, waitForEnd, waitForText,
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
  await reloadPage(page);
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
  await reloadPage(page);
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
  await reloadPage(page);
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
  await noteTexts(page, '#saved-news');
  await noteTexts(page, '#storage-note');
  await passOf57(page, 'первый.txt');
  await nextPass(page);
  await passOf57(page, 'второй.txt');
  for (const name of ['первый.txt', 'второй.txt']) {
    await waitForKept(page, name, 'хранилище для этой страницы заполнено.*Скачайте');
  }
  // The line under the screen never calls a refused report saved.
  await page.waitForFunction(() => document.getElementById('saved-news').textContent.includes('второй.txt'));
  assert.equal(await page.$eval('#saved-news', (e) => e.textContent),
               'Отчёт «второй.txt» не сохранён в браузере: скачайте его из списка отчётов.');
  assert.deepEqual((await textsTaken(page, '#saved-news')).filter((text) => /сохранён:/.test(text)), []);
  // The note under the list is written only when it says something new.
  const notes = await textsTaken(page, '#storage-note');
  assert.deepEqual(notes.filter((text, i) => i > 0 && text === notes[i - 1]), [], 'no note written twice');
  assert.match(notes.at(-1), /пропадут отчёты, которых нет в браузере: первый\.txt, второй\.txt/);
  for (const report of await savedReports(page)) {
    assert.deepEqual([report.size, Buffer.from(report.bytes)], [158, kReport57], report.name);
  }
  assert.ok(await isRunning(page), 'the program goes on');

  // The room the deletion of a report makes, as the browser's quota shows it.
  await session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1e9 });
  await page.click('#files li:first-child button');
  await waitForKept(page, 'второй.txt', null);
  await reloadPage(page);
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
    await reloadPage(page);
    const reports = await savedReports(page);
    assert.deepEqual(reports.map((r) => r.name), names, `${name}: after a reload`);
    for (const report of reports) assert.deepEqual(Buffer.from(report.bytes), kReport57, report.name);
    await context.close();
  }
});

// The size of the file `name` as the page's storage holds it, and whether it holds it as
// finished; null where it holds no such file.
function storedFile(page, name) {
  return page.evaluate((wanted) => new Promise((resolve, reject) => {
    const request = indexedDB.open('dopkod', 1);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const get = request.result.transaction('files').objectStore('files').get(wanted);
      get.onsuccess = () => {
        request.result.close();
        resolve(get.result ? { size: get.result.bytes.length, whole: get.result.whole } : null);
      };
    };
  }), name);
}

// The saved reports as the list gives them: name, size, and whether it says the save was cut
// short (with the text it gives), once it lists `count`.
async function listedReports(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#files a').length === n, {}, count);
  return page.$$eval('#files a', (links) => links.map((a) => [
    a.dataset.name, Number(a.dataset.size), a.dataset.cut === 'true',
    a.parentElement.querySelector('.cut')?.textContent ?? null]));
}

test('a reload while a report is being written asks first; taken, the report is listed as cut short, with its size, until it is saved whole', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  // The save's last close never ends: the page is left while the program writes the report,
  // its first record closed and kept.
  await page.waitForFunction(() => window.dopkod);
  await page.evaluate(() => {
    const programPage = window.dopkod.page;
    const close = programPage.closeFile;
    let closes = 0;
    programPage.closeFile = (number) => (++closes === 3 ? new Promise(() => {}) : close(number));
  });
  await answer(page, kPrompts.first, '5 7');
  await answer(page, kPrompts.second, '-5 -7');
  await answer(page, kPrompts.save, '1');
  await answer(page, kPrompts.name, 'отчёт.txt');
  while ((await storedFile(page, 'отчёт.txt'))?.size !== 78);
  assert.deepEqual(await storedFile(page, 'отчёт.txt'), { size: 78, whole: false });
  assert.ok(await asksBeforeLeaving(page), 'asks while the report is being written');

  await page.click('h1');  // the browser asks again only after the user acts again
  page.once('dialog', (dialog) => dialog.accept());
  page.reload().catch(() => {});  // told once the reloaded page lists the report
  await page.waitForSelector('#files a[data-cut="true"]');
  const [[name, size, cut, note]] = await listedReports(page, 1);
  assert.deepEqual([name, size, cut], ['отчёт.txt', 78, true]);
  assert.match(note, /^Не дописан: .*\(78 байт\)/);
  assert.deepEqual(Buffer.from((await savedReports(page))[0].bytes), kReport57.subarray(0, 78));

  await passOf57(page, 'отчёт.txt');
  await waitForKept(page, 'отчёт.txt', null);
  assert.deepEqual(await storedFile(page, 'отчёт.txt'), { size: 158, whole: true });
  await reloadPage(page);
  assert.deepEqual((await listedReports(page, 1))[0], ['отчёт.txt', 158, false, null]);
  await context.close();
});

test('a report\'s download address holds while the report is unchanged, whatever else changes, and goes with it', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage(shared.browser, shared.base, { context });
  await passOf57(page, 'первый.txt');
  await waitForKept(page, 'первый.txt', null);
  const first = await page.$eval('#files a', (a) => a.href);
  const fetched = (address) => page.evaluate(async (href) => {
    try {
      return Array.from(new Uint8Array(await (await fetch(href)).arrayBuffer()));
    } catch {
      return null;
    }
  }, address);
  await nextPass(page);
  await passOf57(page, 'второй.txt');
  await waitForKept(page, 'второй.txt', null);
  assert.deepEqual(Buffer.from(await fetched(first)), kReport57, 'after another report');
  await page.click('#files li:last-child button');
  await page.waitForFunction(() => document.querySelectorAll('#files a').length === 1);
  assert.deepEqual(Buffer.from(await fetched(first)), kReport57, 'after another report went');
  assert.equal(await page.$eval('#files a', (a) => a.href), first, 'the same link');
  await page.click('#files li:first-child button');
  await page.waitForFunction(() => document.querySelectorAll('#files a').length === 0);
  assert.equal(await fetched(first), null, 'gone with its report');
  await context.close();
});

test('a storage that stops answering costs one wait in the visit, told beside the screen; the break typed during it is taken at once', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  // The first open is the browser's own; every later one never answers.
  await page.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    let opens = 0;
    IDBFactory.prototype.open = function (...args) {
      return ++opens === 1 ? open.apply(this, args) : {};
    };
  });
  await page.goto(shared.base);
  await passOf57(page, 'первый.txt');
  await waitForKept(page, 'первый.txt', null);
  // The site's data cleared: the browser closes the storage, and the page must open it again.
  const session = await page.createCDPSession();
  await session.send('Storage.clearDataForOrigin', { origin: new URL(shared.base).origin, storageTypes: 'indexeddb' });
  await waitForKept(page, 'первый.txt', 'очищены');

  await noteTexts(page, '#saved-news');
  // What the line under the screen said when the page told the program's end.
  await page.evaluate(() => {
    const line = document.getElementById('saved-news');
    new MutationObserver(() => {
      if ('status' in document.getElementById('ending').dataset) window.newsAtEnd ??= line.textContent;
    }).observe(document.getElementById('ending'), { attributes: true });
  });
  await nextPass(page);
  await answer(page, kPrompts.first, '5 7');
  await answer(page, kPrompts.second, '-5 -7');
  await answer(page, kPrompts.save, '1');
  await answer(page, kPrompts.name, 'второй.txt');
  const kWaiting = /ждёт его хранилища, не больше 3 секунд/;
  await page.waitForFunction((pattern) =>
    new RegExp(pattern).test(document.getElementById('saved-news').textContent), {}, kWaiting.source);
  await page.evaluate(() => window.term.input('\x1c'));
  assert.equal((await waitForEnd(page)).status, 255);
  assert.match(await page.evaluate(() => window.newsAtEnd), kWaiting, 'ended while the page waited');

  await page.click('#restart');
  await passOf57(page, 'третий.txt');
  await waitForKept(page, 'третий.txt', 'хранилище не отвечает.*Скачайте');
  const reports = await savedReports(page);
  assert.deepEqual(Buffer.from(reports.at(-1).bytes), kReport57);
  assert.equal((await textsTaken(page, '#saved-news')).filter((text) => kWaiting.test(text)).length, 1,
               'one wait');
  assert.match(await storageNote(page), /пропадут отчёты, которых нет в браузере: .*третий\.txt/);
  await context.close();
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
  await reloadPage(page);
  assert.deepEqual(await reportNames(page), ['первый.txt', 'второй.txt'], 'back for good');

  await page.click('#files li:first-child button');
  await page.waitForSelector('#files li.deleted');
  await passOf57(page, 'третий.txt');
  assert.equal(await page.$('#files li.deleted'), null, 'no way back after the next report');
  await reloadPage(page);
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
    await reloadPage(page);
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
