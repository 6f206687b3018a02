// The main flow in Firefox, driven through WebDriver BiDi, from a server and from the single
// file on the disk: the saving pass with its report's bytes, the program's end without an
// error the browser reports, and the report kept across a restart and a reload; and what a
// screen reader is told at the closing prompt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useBrowserAndFolder,
  announcedAroundClosing, closePage, kPrompts, kReport57, kRows57, openPage, passOf57, reloadPage,
  savedReports, screenRows, singlePage, waitForEnd, waitForText,
} from './browser.mjs';

const shared = useBrowserAndFolder({ firefox: true });

for (const [where, address] of [['from a server', () => shared.base], ['from the disk', () => singlePage]]) {
  test(`Firefox, ${where}: the worked pass, the 158-byte report, the end, and the report after a restart and a reload`, async () => {
    const page = await openPage(shared.browser, address());
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message ?? String(error)));
    await passOf57(page, 'отчёт.txt');
    const rows = (await screenRows(page)).map((row) => row.trimEnd());
    assert.deepEqual(rows.slice(11, 19), kRows57.map(([text]) => text));
    const reports = await savedReports(page);
    assert.deepEqual(reports.map((r) => [r.name, r.size, r.notKept]), [['отчёт.txt', 158, null]]);
    assert.deepEqual(Buffer.from(reports[0].bytes), kReport57);

    await page.evaluate(() => window.term.input('\x1b'));
    assert.equal((await waitForEnd(page)).status, 0);
    await page.click('#restart');
    await waitForText(page, kPrompts.first);
    assert.deepEqual((await savedReports(page)).map((r) => r.name), ['отчёт.txt'], 'after a restart');
    await page.evaluate(() => window.term.input('\x1c'));
    assert.equal((await waitForEnd(page)).status, 255);

    // The storage takes its bytes in its own time: the reload comes once it holds them, and the
    // list is read once the page has read the folder again.
    await page.waitForFunction(() => document.querySelector('#files a[data-kept="true"]'),
                               { timeout: 15000 });
    await reloadPage(page);
    await page.waitForFunction(() => document.querySelectorAll('#files a').length > 0,
                               { timeout: 15000 });
    const reloaded = await savedReports(page);
    assert.deepEqual(reloaded.map((r) => r.name), ['отчёт.txt'], 'after a reload');
    assert.deepEqual(Buffer.from(reloaded[0].bytes), kReport57);
    assert.deepEqual(errors, [], 'no error reported at either end');
    await closePage(page);
  });
}

test('Firefox, reader mode: the closing line and the next prompt are two announcements', async () => {
  const page = await openPage(shared.browser, shared.base);
  const announced = await announcedAroundClosing(page);
  assert.deepEqual(announced.filter((text) => text.includes(kPrompts.closing) && text.includes(kPrompts.first)), []);
  await closePage(page);
});
