// velk web playground: links that carry a script. A link's fragment is
// "#code=" and the percent-encoded script, then "&run" to run it on opening.

export function linkFor(code) {
  return `${location.origin}${location.pathname}#code=${encodeURIComponent(code)}`;
}

// { code, run } from a fragment, or null when it holds no script.
export function scriptFromFragment(hash) {
  const parts = hash.replace(/^#/, '').split('&');
  if (!parts[0].startsWith('code=')) return null;
  let code;
  try {
    code = decodeURIComponent(parts[0].slice('code='.length));
  } catch {
    return null;
  }
  return { code, run: parts.slice(1).includes('run') };
}

// Copies the link to the clipboard; resolves to whether that worked.
export async function copyLink(link) {
  if (!navigator.clipboard || !window.isSecureContext) return false;
  try {
    await navigator.clipboard.writeText(link);
    return true;
  } catch {
    return false;
  }
}
