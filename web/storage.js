// What the page keeps in the browser: its switches between visits (local storage), and the
// program's folder of report files, held by the page and kept in the browser's storage.
//
// A closed file is the page's at once, listed and downloadable for this visit: the program's
// write never fails for want of storage. Keeping it in the browser's storage (IndexedDB) is a
// second step, so that it outlives the page, across runs, reloads and tabs, until deleted
// there; where the storage refuses it (full, cleared, none in this window), the file stays
// listed, marked as not kept, with why. The stored files are read before the program starts,
// so that its reads of the folder can be answered at once. Each change to the folder is told
// by a "change" event on `folderChanges`.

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

// How long the program's close waits for the storage's answer; a storage that does not answer
// keeps the file later, or never, as the list then says.
const kKeepWaitMs = 3000;

// name -> { bytes, saved (ms since 1970), kept (the storage holds these bytes), why (why
// keeping failed once it did: 'full', 'cleared', 'none' or 'failed') }
const folder = new Map();
// Files deleted here, to bring back until the next report or the page's end: name -> file.
const deleted = new Map();
const openFiles = new Map();  // number -> { name, parts }
let nextFileNumber = 0;
// The browser's answer to the page's wish that it never evict the files: null until asked.
let persistence = null;
let noStorage = false;  // the browser gives the page no storage at all
const changes = 'BroadcastChannel' in window ? new BroadcastChannel('dopkod-files') : null;
// Hears of every change to the folder, or to what the storage promises.
const folderChanges = new EventTarget();
// Settled once the stored files are in the folder (or the storage failed to give them).
let folderRead = null;

function changed() {
  folderChanges.dispatchEvent(new Event('change'));
}

// What the list should warn of: 'none' (no storage at all), 'refused' (the browser did not
// promise to keep the storage for good), or null.
function storageWarning() {
  if (noStorage) return 'none';
  return persistence === 'refused' ? 'refused' : null;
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

function folderFile(bytes) {
  return { bytes, saved: Date.now(), kept: false, why: null };
}

function openFolderFile(name, bytes) {
  const number = nextFileNumber++;
  folder.set(name, folderFile(bytes));
  openFiles.set(number, { name, parts: [bytes] });
  return number;
}

// The IndexedDB database, opened while the program starts (its first use of the folder comes
// after lines typed), and again after the browser closed it; null where the browser gives the
// page none.
let database = null;

function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open('dopkod', 1);
    } catch {
      return resolve(null);
    }
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onsuccess = () => {
      request.result.onclose = storageCleared;
      resolve(request.result);
    };
    request.onerror = () => resolve(null);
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
    database ??= await openDatabase();
    noStorage = !database;
    if (noStorage) throw new DOMException('no storage', 'NoStorage');
    try {
      return await inStore(mode, work);
    } catch (error) {
      if (error.name !== 'InvalidStateError' || attempt > 0) throw error;
      database = null;
    }
  }
}

// Reads the stored files into the folder. A file the page holds and has not kept stays as it
// is; a kept one that the storage no longer has was deleted in another tab.
async function readFolder() {
  if (!database) return;
  const records = await inStore('readonly', (store) => store.getAll());
  const stored = new Set(records.map((record) => record.name));
  for (const [name, file] of folder) if (file.kept && !stored.has(name)) folder.delete(name);
  for (const { name, bytes, saved } of records) {
    if (folder.get(name)?.kept === false) continue;
    folder.set(name, { bytes, saved, kept: true, why: null });
  }
}

// Opens the storage and reads its files into the folder, once, as the page starts.
function readStoredFolder() {
  folderRead = openDatabase().then((opened) => {
    database = opened;
    noStorage = !opened;
    return readFolder();
  }).catch(() => {}).then(changed);
  return folderRead;
}

// Keeps the folder's file in the browser's storage, or notes why it could not.
async function keepFile(name, file) {
  try {
    await withStore('readwrite', (store) => store.put({ name, bytes: file.bytes, saved: file.saved }, name));
    Object.assign(file, { kept: true, why: null });
    changes?.postMessage('stored');
    askToPersist();
  } catch (error) {
    const why = error.name === 'QuotaExceededError' ? 'full'
      : error.name === 'NoStorage' ? 'none' : 'failed';
    Object.assign(file, { kept: false, why });
  }
  changed();
}

// The first time a file is kept: asks the browser to keep the page's storage for good, not
// only while it has room to spare; its refusal is told under the list.
async function askToPersist() {
  if (persistence !== null) return;
  persistence = 'asking';
  try {
    persistence = (await navigator.storage.persisted()) || (await navigator.storage.persist())
      ? 'granted' : 'refused';
  } catch {
    persistence = 'refused';
  }
  changed();
}

// Files not kept for want of room, kept now that a deletion has made some.
function keepRefusedFiles() {
  for (const [name, file] of folder) if (file.why === 'full') keepFile(name, file);
}

function waitAtMost(ms, promise) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms))]);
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

// Closes the open file `number`, which the folder then holds whole: a promise, kept once the
// page has tried to keep the file in the browser's storage too, of whether it was open.
async function closeFile(number) {
  const open = openFiles.get(number);
  if (!open) return false;
  openFiles.delete(number);
  await folderRead;
  const file = folderFile(joinedBytes(open.parts));
  folder.set(open.name, file);
  changed();
  await waitAtMost(kKeepWaitMs, keepFile(open.name, file));
  return true;
}

// Deletes the file `name` from the folder and the storage, to be brought back until the next
// report.
async function deleteFile(name) {
  const file = folder.get(name);
  folder.delete(name);
  deleted.set(name, file);
  changed();
  if (file.kept) {
    await withStore('readwrite', (store) => store.delete(name)).catch(() => {});
    changes?.postMessage('deleted');
  }
  keepRefusedFiles();
}

// Brings a deleted file back, unless the folder has a file of that name again.
async function undeleteFile(name) {
  const file = deleted.get(name);
  deleted.delete(name);
  if (folder.has(name)) return changed();
  folder.set(name, file);
  changed();
  if (file.kept) await keepFile(name, file);
}

function forgetDeleted() {
  if (deleted.size === 0) return;
  deleted.clear();
  changed();
}

// Another tab of the page changed the folder: its files are read again.
changes?.addEventListener('message', async () => {
  await readFolder().catch(() => {});
  changed();
});

// The exports are the values these names hold at the module's end: none is reassigned later.
export {
  remembered, remember, folder, deleted, folderChanges, storageWarning, joinedBytes,
  readStoredFolder, createFile, openFile, appendToFile, closeFile, deleteFile, undeleteFile,
};
