// The list of saved reports beside the screen, each to download or delete: the program's
// folder as the storage holds it, with what is not kept in the browser and why, and what
// would be lost with the page, and which saves were cut short; and the line beside the touch
// keys that tells of the report just saved, and of a wait for the storage.
import {
  deleted, deleteFile, filesOnlyHere, folder, folderChanges, storageWarning, undeleteFile,
} from './storage.js';

// Why a file is not kept in the browser's storage, as its line in the list says it.
const kNotKept = {
  full: 'Не сохранён в браузере: его хранилище для этой страницы заполнено. Скачайте отчёт, ' +
        'пока страница открыта, или удалите ненужные отчёты: тогда он сохранится.',
  cleared: 'Не сохранён в браузере: данные этого сайта в браузере очищены. Скачайте отчёт, ' +
           'пока страница открыта.',
  none: 'Не сохранён: браузер не даёт этой странице хранилища (так бывает в приватном окне). ' +
        'Скачайте отчёт, пока страница открыта.',
  failed: 'Не сохранён в браузере: хранилище не приняло его. Скачайте отчёт, пока страница ' +
          'открыта.',
  silent: 'Не сохранён в браузере: его хранилище не отвечает. Скачайте отчёт, пока страница ' +
          'открыта.',
};

// What the note under the list says of the reports that only the page holds.
function lostWithThePage(names) {
  const list = names.join(', ');
  return names.length === 1
    ? `Если закрыть или обновить страницу, пропадёт отчёт, которого нет в браузере: ${list}. ` +
      'Скачайте его; страница попробует сохранить его снова, когда сохранит следующий отчёт.'
    : `Если закрыть или обновить страницу, пропадут отчёты, которых нет в браузере: ${list}. ` +
      'Скачайте их; страница попробует сохранить их снова, когда сохранит следующий отчёт.';
}

// What a report's line in the list says of a save cut short: the storage holds only what the
// program had written of it when the page went.
function cutShort(size) {
  return `Не дописан: страницу закрыли или обновили, пока программа записывала этот отчёт, и в ` +
         `нём только то, что она успела записать (${size} байт). Сохраните отчёт ещё раз.`;
}

// The line beside the touch keys while the program waits for the browser's storage.
const kWaitingNews = 'Браузер не сразу отвечает странице: она ждёт его хранилища, не больше 3 секунд…';

// The line beside the touch keys on the report just saved.
function savedNews(name, file) {
  if (file.writing) return null;  // written again: told once finished
  if (file.kept) return `Отчёт «${name}» сохранён: он в списке отчётов.`;
  if (file.why) return `Отчёт «${name}» не сохранён в браузере: скачайте его из списка отчётов.`;
  return null;  // not known yet: the line stays as it is
}

// What the note under the list says of the storage as a whole.
const kStorageWarnings = {
  none: 'Браузер не даёт этой странице хранилища (так бывает в приватном окне): отчёты ' +
        'пропадут, когда страница закроется. Скачайте нужные.',
  refused: 'Браузер не обещал хранить отчёты всегда: он может удалить их, когда ему не хватит ' +
           'места, а в приватном окне они пропадут, когда окно закроется. Скачайте нужные.',
};

const fileList = document.getElementById('files');
const noReports = document.getElementById('no-reports');
const storageNote = document.getElementById('storage-note');
const savedLine = document.getElementById('saved-news');
// Each listed file's download address, with the bytes it serves: name -> { bytes, url }. An
// address lasts while its file's bytes do, so a link is never dead while its report stays.
const downloads = new Map();
let lastSaved = null;  // the name of the report the program saved last
let storageWaited = false;  // the program waits for the browser's storage
// Where the focus goes once the list has no button left to hold it: the program's terminal.
let terminal = null;

// The name a download gets: the page's folder has no folders, so a "/" or "\" in a file's
// name is part of it, and the download's name has "_" for them.
function downloadName(name) {
  return name.replace(/[/\\]/g, '_');
}

// Shows the folder as it is now, and keeps showing it as it changes; the focus goes back to
// `term` from the list.
function listReports(term) {
  terminal = term;
  folderChanges.addEventListener('change', showFolder);
  // Until the stored reports are read, the list is told as not complete yet.
  folderChanges.addEventListener('read', () => {
    document.getElementById('reports').setAttribute('aria-busy', 'false');
  });
  folderChanges.addEventListener('saved', (event) => {
    lastSaved = event.detail;
    showSavedNews();
  });
  // The wait is told in place of the last report's line, and the report it is for follows it.
  folderChanges.addEventListener('waiting', (event) => {
    storageWaited = event.detail;
    if (storageWaited) lastSaved = null;
    showSavedNews();
  });
  // Left, the page's addresses go; shown again from the browser's cache, it makes them anew.
  addEventListener('pagehide', forgetDownloads);
  addEventListener('pageshow', (event) => {
    if (event.persisted) showFolder();
  });
}

// Sets the live region's text only where it changes: a screen reader may read out each write.
function showText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function showSavedNews() {
  const file = folder.get(lastSaved);
  const text = storageWaited ? kWaitingNews : file ? savedNews(lastSaved, file) : '';
  if (text === null) return;
  showText(savedLine, text);
  savedLine.classList.toggle('not-kept', !storageWaited && Boolean(file?.why));
}

function showFolder() {
  const files = [...folder.entries(), ...deleted.entries()].sort((a, b) => a[1].saved - b[1].saved);
  for (const [name, { url }] of downloads) {
    if (folder.has(name)) continue;
    URL.revokeObjectURL(url);
    downloads.delete(name);
  }
  fileList.replaceChildren(...files.map(([name, file]) =>
    folder.get(name) === file ? fileItem(name, file) : deletedItem(name)));
  noReports.hidden = files.length > 0;
  const onlyHere = filesOnlyHere();
  showText(storageNote, [kStorageWarnings[storageWarning()],
                         onlyHere.length > 0 ? lostWithThePage(onlyHere) : null]
    .filter(Boolean).join(' '));
  storageNote.hidden = storageNote.textContent === '';
  showSavedNews();
}

// The address that serves the file's bytes: the one it had while they are the same, else a new
// one in place of the old.
function downloadAddress(name, bytes) {
  const held = downloads.get(name);
  if (held && sameBytes(held.bytes, bytes)) return held.url;
  if (held) URL.revokeObjectURL(held.url);
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  downloads.set(name, { bytes, url });
  return url;
}

function sameBytes(a, b) {
  return a === b || (a.length === b.length && a.every((byte, i) => byte === b[i]));
}

function forgetDownloads() {
  for (const { url } of downloads.values()) URL.revokeObjectURL(url);
  downloads.clear();
}

function fileItem(name, { bytes, kept, why, cut }) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = downloadAddress(name, bytes);
  link.download = downloadName(name);
  link.dataset.name = name;
  link.dataset.size = String(bytes.length);
  link.dataset.kept = String(kept);
  link.dataset.cut = String(cut);
  link.textContent = `${name} (${bytes.length} байт${cut ? ', не дописан' : ''})`;
  link.addEventListener('click', () => terminal.focus());
  item.append(link, itemButton('Удалить', name, deleteFile));
  for (const [shown, className, text] of [[why, 'not-kept', kNotKept[why]], [cut, 'cut', cutShort(bytes.length)]]) {
    if (!shown) continue;
    const note = document.createElement('p');
    note.className = className;
    note.textContent = text;
    item.append(note);
  }
  return item;
}

// A deleted file's place in the list, with the way back.
function deletedItem(name) {
  const item = document.createElement('li');
  item.className = 'deleted';
  const text = document.createElement('span');
  text.textContent = `${name}: удалён`;
  item.append(text, itemButton('Вернуть', name, undeleteFile));
  return item;
}

// A file's button, named for what it does to the file. The focus stays on the file's place:
// once `act` is done, on its other button.
function itemButton(verb, name, act) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = verb;
  button.setAttribute('aria-label', `${verb} ${name}`);
  button.addEventListener('click', async () => {
    await act(name);
    const label = `${folder.has(name) ? 'Удалить' : 'Вернуть'} ${name}`;
    const next = [...fileList.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === label);
    if (next) next.focus();
    else terminal.focus();
  });
  return button;
}

export { listReports };
