// Shows the core's version: the page stands in for the wizard until that is built.
const el = document.getElementById('version');
window.__kestrune.invoke('version').then(
  (v) => { el.textContent = v; },
  (e) => { el.textContent = e.message; });
