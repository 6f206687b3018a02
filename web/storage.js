// What the page keeps in the browser: its switches between visits (local storage), and the
// program's folder of report files, held by the page and kept in the browser's storage.
//
// A closed file is the page's at once, listed and downloadable for this visit: the program's
// write never fails for want of storage. Keeping it in the browser's storage (IndexedDB) is a
// second step, so that it outlives the page, across runs, reloads and tabs, until deleted
// there; where the storage refuses it (full, cleared, none in this window), the file stays
// listed, marked as not kept, with why, and it is tried again whenever the page next stores
// anything, when the page is shown again, and when the storage answers again; while the page
// alone holds a report, leaving the page asks first. Opening the storage and storing in it
// are bounded: a storage that does not answer never holds the program up. The stored files
// are read once the page's first frame is on its way (the program appends only to a file it
// created in the same run). A report is being written from its creation until the program
// next waits for the learner or ends: meanwhile the storage keeps it marked as unfinished, so
// that a save cut short by a reload, a closed tab or a crash is listed as cut short, never as
// a whole report. A storage that has not answered once is not waited for again in the visit.
// Each change to the folder is told by a "change" event on `folderChanges`, each report the
// program has finished by a "saved" event whose `detail` is its name, each wait for the
// storage by a "waiting" event whose `detail` says whether it begins or ends, and the end of
// the first reading of the stored files (or of the wait for them) by a "read" event.

// ---- The page's switches, remembered between visits ----

// Whether the switch `name` was last left on; off where the storage is refused.
function remembered(name) {
  try {
    return localStorage.getItem(name) === 'on';
  } catch {
    return false;  // storage refused: nothing is remembered
  }
}

// Remembers the switch `name` as on or off, where the storage allows.
function remember(name, on) {
  try {
    localStorage.setItem(name, on ? 'on' : 'off');
  } catch {
    // storage refused: the setting holds for this visit only
  }
}

// ---- The program's folder ----

// How long the program's close, and the page's start, wait for the storage's answer, once in a
// visit: a storage that has let one wait run out is not waited for again until it answers. It
// keeps the file later, or never, as the list then says.
const kAnswerWaitMs = 3000;
// A wait for the storage longer than this is told beside the screen.
const kWaitToldAfterMs = 300;

// name -> { bytes, saved (ms since 1970), kept (the storage holds these bytes, as finished or
// not), why (why the last try to keep it failed: 'full', 'cleared', 'none', 'silent' or
// 'failed'), keeping (the try under way, or null), writing (the program has not finished it
// yet), cut (the storage holds it unfinished: its save was cut short in an earlier visit) }
const folder = new Map();
// Files deleted here, to bring back until the next report or the page's end: name -> file.
const deleted = new Map();
const openFiles = new Map();  // number -> { name, parts }
let nextFileNumber = 0;
// Whether the browser promised never to evict the files: null until known, 'granted' or
// 'refused'; and whether the page asked it to in this visit.
let persistence = null;
let persistenceAsked = false;
let noStorage = false;  // the browser gives the page no storage at all
// A wait for the storage ran out and nothing has answered since: later ones do not wait.
let storageSilent = false;
const changes = 'BroadcastChannel' in window ? new BroadcastChannel('dopkod-files') : null;
// Hears of every change to the folder, or to what the storage promises.
const folderChanges = new EventTarget();
// Settled once the stored files are in the folder, or the storage failed to give them.
let folderRead = Promise.resolve();

function changed() {
  guardLeaving();
  folderChanges.dispatchEvent(new Event('change'));
}

// What the list should warn of: 'none' (no storage at all), 'refused' (the browser did not
// promise to keep the storage for good), or null.
function storageWarning() {
  if (noStorage) return 'none';
  return persistence === 'refused' ? 'refused' : null;
}

// The files that only the page holds, its storage having failed to keep them: lost if the
// page is left.
function filesOnlyHere() {
  return [...folder].filter(([, file]) => !file.kept && file.why !== null).map(([name]) => name);
}

// While the page alone holds a report, or holds it as the storage does not yet (being written,
// or being kept), leaving it (a close, a reload, another address) asks first. The question is
// there only then: a page that asks may not be kept for going back.
let leavingGuarded = false;

function askBeforeLeaving(event) {
  event.preventDefault();
  event.returnValue = '';
}

function guardLeaving() {
  const guard = [...folder.values()].some((file) => !file.kept || file.writing);
  if (guard === leavingGuarded) return;
  leavingGuarded = guard;
  if (guard) addEventListener('beforeunload', askBeforeLeaving);
  else removeEventListener('beforeunload', askBeforeLeaving);
}

// The bytes of the parts, end to end.
function joinedBytes(parts) {
  const joined = new Uint8Array(parts.reduce((length, part) => length + part.length, 0));
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

// A file the program writes now.
function writtenFile(bytes) {
  return { bytes, saved: Date.now(), kept: false, why: null, keeping: null, writing: true, cut: false };
}

function openFolderFile(name, bytes) {
  const number = nextFileNumber++;
  folder.set(name, writtenFile(bytes));
  openFiles.set(number, { name, parts: [bytes] });
  guardLeaving();
  return number;
}

// The promise, or `fallback` once `ms` have passed without its answer.
function waitAtMost(ms, promise, fallback) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms, fallback))]);
}

// The promise, or `fallback` once the storage has had its time to answer: none where it has
// let a wait run out already in this visit.
async function waitForStorage(promise, fallback) {
  const timedOut = Symbol('timed out');
  const answer = await waitAtMost(storageSilent ? 0 : kAnswerWaitMs, promise, timedOut);
  if (answer !== timedOut) return answer;
  storageSilent = true;
  return fallback;
}

// The IndexedDB database, opened while the program starts (its first use of the folder comes
// after lines typed), and again after the browser closed it; null while the page has none.
let database = null;
// The open under way, answered or not: a later wish for the database waits for the same one.
// `blocked` is told where another tab holds the storage in a form this page cannot use.
let opening = null;
// An open that does not answer in time, or is blocked, is not given up: where it answers
// later, the files that wait for it are kept then.
const kSilent = new DOMException('the storage does not answer', 'SilentStorage');

function openDatabase() {
  if (opening) return opening;
  let tellBlocked;
  const blocked = new Promise((resolve) => {
    tellBlocked = () => resolve(kSilent);
  });
  const answer = new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open('dopkod', 1);
    } catch {
      return resolve(null);
    }
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onsuccess = () => {
      const opened = request.result;
      opened.onclose = storageCleared;
      // A tab of a later page that needs the storage changed is never blocked by this one.
      opened.onversionchange = () => {
        opened.close();
        storageCleared();
      };
      resolve(opened);
    };
    request.onerror = () => resolve(null);
    request.onblocked = tellBlocked;
  }).then((opened) => {
    opening = null;
    return opened;
  });
  opening = { answer, blocked };
  return opening;
}

// The database, opened where it is not: throws where the browser gives the page none
// ('NoStorage'), or where it does not answer in time ('SilentStorage').
async function openedDatabase() {
  if (database) return database;
  const { answer, blocked } = openDatabase();
  const opened = await waitForStorage(Promise.race([answer, blocked]), kSilent);
  if (opened === kSilent) {
    answerLate(answer);
    throw kSilent;
  }
  storageSilent = false;
  database = opened;
  noStorage = !database;
  if (noStorage) throw new DOMException('no storage', 'NoStorage');
  return database;
}

// Once an open that did not answer in time does, the storage is the page's again.
let lateAnswerAwaited = false;

function answerLate(answer) {
  if (lateAnswerAwaited) return;
  lateAnswerAwaited = true;
  answer.then(async (opened) => {
    lateAnswerAwaited = false;
    storageSilent = false;
    if (database) return;
    database = opened;
    noStorage = !opened;
    if (noStorage) return changed();
    await readFolder().catch(() => {});
    storageAnswers();
  });
}

// The browser closed the database under the page (its site data was cleared): what it held is
// gone, and the page's copies are all that is left.
function storageCleared() {
  database = null;
  for (const file of folder.values()) {
    if (file.kept) Object.assign(file, { kept: false, why: 'cleared' });
  }
  changed();
}

// Runs `work` on the files' store; resolves when the transaction is done, rejects with its
// error.
function inStore(mode, work) {
  return new Promise((resolve, reject) => {
    const transaction = database.transaction('files', mode);
    const result = work(transaction.objectStore('files'));
    transaction.oncomplete = () => resolve(result.result);
    transaction.onabort = () => reject(transaction.error ?? new Error('aborted'));
  });
}

// Runs `work` on the store, opening the database again where the browser has closed it.
async function withStore(mode, work) {
  for (let attempt = 0; ; ++attempt) {
    await openedDatabase();
    try {
      return await inStore(mode, work);
    } catch (error) {
      if (error.name !== 'InvalidStateError' || attempt > 0) throw error;
      database = null;
    }
  }
}

// Reads the stored files into the folder. A file the page holds and has not kept, or still
// writes, stays as it is; a kept one that the storage no longer has was deleted in another tab.
// A file stored unfinished (an older page kept no such mark: its files are whole) had its save
// cut short.
async function readFolder() {
  if (!database) return;
  const records = await inStore('readonly', (store) => store.getAll());
  const stored = new Set(records.map((record) => record.name));
  for (const [name, file] of folder) if (file.kept && !file.writing && !stored.has(name)) folder.delete(name);
  for (const { name, bytes, saved, whole } of records) {
    const held = folder.get(name);
    if (held && (!held.kept || held.writing)) continue;
    folder.set(name, { bytes, saved, kept: true, why: null, keeping: null, writing: false, cut: whole === false });
  }
}

// Opens the storage and reads its files into the folder, once, after the page's first frame;
// then tries again what the page holds and has not kept, and learns what the browser promised.
function readStoredFolder() {
  folderRead = openedDatabase().then(readFolder).catch(() => {}).then(() => {
    folderChanges.dispatchEvent(new Event('read'));
    changed();
    if (database) storageAnswers();
    learnPersistence();
  });
  return folderRead;
}

// The storage answered: every file the page holds and has not kept is tried again.
function storageAnswers() {
  keepAllNotKept();
  changed();
}

// Tries to keep each file of the folder that the storage does not hold: a promise, settled
// once the storage has answered for each, or it has had its time. A try that has no answer by
// then is told as one the storage does not answer.
function keepAllNotKept() {
  // A file open now is kept as the program closes it; one it still writes, as unfinished.
  const open = new Set([...openFiles.values()].map((file) => file.name));
  const files = [...folder].filter(([name, file]) => !file.kept && !open.has(name));
  const tries = files.map(([name, file]) => keepFile(name, file));
  return waitForStorage(Promise.all(tries)).then(() => {
    const silent = files.filter(([, file]) => !file.kept && file.why === null && file.keeping);
    for (const [, file] of silent) file.why = 'silent';
    if (silent.length > 0) changed();
  });
}

// Keeps the folder's file in the browser's storage, or notes why it could not; one try at a
// time for each file, and another once the program has finished a file kept unfinished.
function keepFile(name, file) {
  file.keeping ??= storeFile(name, file).finally(() => {
    file.keeping = null;
    if (!file.kept && !file.why && folder.get(name) === file) keepFile(name, file);
  });
  return file.keeping;
}

async function storeFile(name, file) {
  const whole = !file.writing && !file.cut;
  try {
    await withStore('readwrite', (store) =>
      store.put({ name, bytes: file.bytes, saved: file.saved, whole }, name));
    storageSilent = false;
    // Finished meanwhile: kept once more, as finished.
    Object.assign(file, { kept: whole === (!file.writing && !file.cut), why: null });
    // Deleted while the storage took it: deleted there too.
    if (deleted.get(name) === file) await deleteStored(name);
    changes?.postMessage('stored');
    askToPersist();
    // The storage takes files again: whatever else it refused is tried now.
    keepAllNotKept();
  } catch (error) {
    const why = { QuotaExceededError: 'full', NoStorage: 'none', SilentStorage: 'silent' };
    Object.assign(file, { kept: false, why: why[error.name] ?? 'failed' });
  }
  changed();
}

// What the browser promised, as the page loads: where it has not promised to keep the storage
// for good, but would without asking the user, it is asked to; otherwise the list says so.
async function learnPersistence() {
  if (noStorage) return;
  try {
    if (await navigator.storage.persisted()) {
      persistence = 'granted';
    } else {
      const { state } = await navigator.permissions.query({ name: 'persistent-storage' });
      persistence = state === 'granted' && (await navigator.storage.persist()) ? 'granted' : 'refused';
    }
  } catch {
    persistence = 'refused';
  }
  changed();
}

// The first time a file is kept in a visit: asks the browser to keep the page's storage for
// good, not only while it has room to spare; its refusal is told under the list.
async function askToPersist() {
  if (persistenceAsked || persistence === 'granted') return;
  persistenceAsked = true;
  try {
    persistence = (await navigator.storage.persisted()) || (await navigator.storage.persist())
      ? 'granted' : 'refused';
  } catch {
    persistence = 'refused';
  }
  changed();
}

// Creates the file `name` or empties it, and opens it; the open file's number. A new report
// is under way: the deletions before it are for good.
function createFile(name) {
  forgetDeleted();
  return openFolderFile(name, new Uint8Array(0));
}

// Opens the existing file `name` to write at its end; its number, or -1 when there is none.
function openFile(name) {
  const file = folder.get(name);
  return file ? openFolderFile(name, file.bytes) : -1;
}

// Adds the bytes (the array is the folder's from now on) at the end of the open file `number`.
function appendToFile(number, bytes) {
  openFiles.get(number)?.parts.push(bytes);
}

// Closes the open file `number`, which the folder then holds as written so far: a promise,
// kept once the page has tried to keep it (as unfinished), and every other file not kept yet,
// in the browser's storage too (or the storage has had its time), of whether it was open.
async function closeFile(number) {
  const open = openFiles.get(number);
  if (!open) return false;
  openFiles.delete(number);
  folder.set(open.name, writtenFile(joinedBytes(open.parts)));
  changed();
  await toldWait(waitForStorage(folderRead).then(keepAllNotKept));
  return true;
}

// Runs the wait, and tells of it while it lasts beyond a moment.
async function toldWait(wait) {
  const tell = (waiting) => folderChanges.dispatchEvent(new CustomEvent('waiting', { detail: waiting }));
  const timer = setTimeout(tell, kWaitToldAfterMs, true);
  try {
    await wait;
  } finally {
    clearTimeout(timer);
    tell(false);
  }
}

// The program has finished the files it was writing (it waits for the learner, or it has
// ended): each is kept as finished, and told as saved once the storage has answered.
function finishWriting() {
  const finished = [];
  for (const number of [...openFiles.keys()]) {
    const { name, parts } = openFiles.get(number);
    openFiles.delete(number);
    folder.set(name, writtenFile(joinedBytes(parts)));
  }
  for (const [name, file] of folder) {
    if (!file.writing) continue;
    Object.assign(file, { writing: false, kept: false });
    finished.push(name);
  }
  if (finished.length === 0) return;
  changed();
  keepAllNotKept().then(() => {
    for (const name of finished) folderChanges.dispatchEvent(new CustomEvent('saved', { detail: name }));
  });
}

// Deletes the file `name` from the folder and the storage, to be brought back until the next
// report; the storage that answers then is given the files it did not keep.
async function deleteFile(name) {
  const file = folder.get(name);
  folder.delete(name);
  deleted.set(name, file);
  changed();
  if (!file.kept) return keepAllNotKept();
  if (await deleteStored(name)) storageAnswers();
}

// Deletes the file `name` from the storage; whether the storage did.
async function deleteStored(name) {
  try {
    await withStore('readwrite', (store) => store.delete(name));
    changes?.postMessage('deleted');
    return true;
  } catch {
    return false;  // deleted for this visit: the next reading of the storage finds it again
  }
}

// Brings a deleted file back, unless the folder has a file of that name again; the storage
// does not hold it any more, so it is kept anew.
async function undeleteFile(name) {
  const file = deleted.get(name);
  deleted.delete(name);
  if (folder.has(name)) return changed();
  Object.assign(file, { kept: false, why: null });
  folder.set(name, file);
  changed();
  await keepAllNotKept();
}

function forgetDeleted() {
  if (deleted.size === 0) return;
  deleted.clear();
  changed();
}

// Another tab of the page changed the folder: its files are read again, and the storage that
// answered is given what it did not keep.
changes?.addEventListener('message', async () => {
  try {
    await readFolder();
    storageAnswers();
  } catch {
    changed();
  }
});

// The page shown again (back from another address, or a tab woken up): the storage may answer
// again.
function tryAgainWhenShown() {
  if (document.visibilityState === 'visible' && filesOnlyHere().length > 0) keepAllNotKept();
}
addEventListener('pageshow', tryAgainWhenShown);
document.addEventListener('visibilitychange', tryAgainWhenShown);

// The exports are the values these names hold at the module's end: none is reassigned later.
export {
  remembered, remember, folder, deleted, folderChanges, storageWarning, filesOnlyHere,
  joinedBytes, readStoredFolder, createFile, openFile, appendToFile, closeFile, finishWriting,
  deleteFile, undeleteFile,
};
