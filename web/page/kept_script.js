// velk web playground: keeps the editor's script in the browser's local
// storage, so that a reload (or a visit to the guide and back) finds it
// again. Writes wait for a pause in typing, and are made at once when the
// page is hidden or left.
const KEY = 'velk-playground.script';
const PAUSE_MS = 300;

// The script kept, or null when there is none or storage is not allowed.
export function keptScript() {
  try {
    return localStorage.getItem(KEY);
  } catch {
    return null;
  }
}

// onFailure(): the browser refused to keep the script (storage full or off);
// called once until a write works again.
export function createKeeper(getCode, { onFailure }) {
  let timer = 0;
  let failed = false;

  function write() {
    clearTimeout(timer);
    timer = 0;
    try {
      localStorage.setItem(KEY, getCode());
      failed = false;
    } catch {
      if (!failed) onFailure();
      failed = true;
    }
  }

  const writePending = () => {
    if (timer) write();
  };
  window.addEventListener('pagehide', writePending);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') writePending();
  });

  return {
    // The script changed: keep it after the pause.
    changed() {
      clearTimeout(timer);
      timer = setTimeout(write, PAUSE_MS);
    },
  };
}
