// velk web playground: a tab list (role="tablist") whose tabs each show one
// panel, named by the tab's aria-controls. A click or the arrow keys choose
// a tab; the chosen one alone is in the keyboard's order.
export function createTabs(tabs) {
  const names = Object.keys(tabs);

  function show(name) {
    for (const [tabName, tab] of Object.entries(tabs)) {
      const selected = tabName === name;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
      document.getElementById(tab.getAttribute('aria-controls')).hidden = !selected;
    }
  }

  names.forEach((name, index) => {
    const tab = tabs[name];
    tab.addEventListener('click', () => show(name));
    tab.addEventListener('keydown', (event) => {
      const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
      if (!step) return;
      const next = names[(index + step + names.length) % names.length];
      show(next);
      tabs[next].focus();
      event.preventDefault();
    });
  });

  return { show };
}
