// The page of the web host: draws the module's forms from the nodes the host publishes and
// sends the person's clicks, edits, focus changes and keys back as events, in order.
'use strict';
(() => {
  const token = new URLSearchParams(location.search).get('t') || '';
  // Names this page's events, so that the host acknowledges them per page.
  const randomName = () => Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
  const pageId = randomName();
  // Names this browser tab (kept across reloads of the tab): one tab at a time holds the screen.
  let tabId = (() => {
    try {
      let t = sessionStorage.getItem('zn-tab');
      if (!t) { t = randomName(); sessionStorage.setItem('zn-tab', t); }
      return t;
    } catch (e) {
      return randomName();
    }
  })();
  const ROW_H = 23;        // grid row height in pixels (td height + border)
  const CHUNK = 100;       // grid rows fetched per request
  const EDIT_DELAY = 250;  // ms before typed text goes to the host

  const nodes = new Map();    // id -> node
  const views = new Map();    // id -> view {el, content, node, kind, ...}
  let meta = { roots: [], dialogs: [], focus: 0, acks: {} };
  const acked = () => (meta.acks && meta.acks[pageId]) || 0;
  let version = 0;
  let seq = 0;
  const queue = [];
  let inflight = false;
  const pendingEdits = new Map();  // id -> text not sent yet
  const lastEditSeq = new Map();   // id -> seq of the last edit or key sent
  let editTimer = 0;
  let programmaticFocus = false;
  let pointerTarget = null;
  const focusSent = { id: null, seq: 0 };  // the last focus event sent to the host

  function api(path, options = {}) {
    const headers = Object.assign({ 'X-ZN-Token': token }, options.headers || {});
    return fetch(path, Object.assign({}, options, { headers, cache: 'no-store' }));
  }

  // ---- Events ---------------------------------------------------------------------------
  function flushEdits() {
    if (editTimer) { clearTimeout(editTimer); editTimer = 0; }
    for (const [id, text] of pendingEdits) {
      pendingEdits.delete(id);
      const s = enqueue({ type: 'edit', id, text });
      lastEditSeq.set(id, s);
    }
  }
  function enqueue(ev) {
    ev.seq = ++seq;
    ev.page = pageId;
    ev.tab = tabId;
    queue.push(ev);
    pump();
    busyCheck();
    return ev.seq;
  }
  function send(ev) {
    flushEdits();
    return enqueue(ev);
  }
  async function pump() {
    if (inflight || queue.length === 0) return;
    inflight = true;
    const batch = queue.splice(0);
    try {
      const r = await api('/api/events', { method: 'POST', body: JSON.stringify(batch),
                                           headers: { 'Content-Type': 'application/json' } });
      if (!r.ok) throw new Error('HTTP ' + r.status);
    } catch (e) {
      setStatus('Sin conexión con el programa', true);
    }
    inflight = false;
    if (queue.length) pump();
  }
  function editLater(id, text) {
    pendingEdits.set(id, text);
    if (editTimer) clearTimeout(editTimer);
    editTimer = setTimeout(flushEdits, EDIT_DELAY);
  }

  // ---- State ----------------------------------------------------------------------------
  async function poll() {
    for (;;) {
      try {
        const r = await api('/api/state?since=' + version + '&wait=20000');
        if (!r.ok) throw new Error('HTTP ' + r.status);
        const s = await r.json();
        try {
          applyState(s);
        } catch (e) {
          console.error('render: ' + (e && e.stack ? e.stack : e));
        }
      } catch (e) {
        setStatus('Sin conexión con el programa', true);
        await new Promise((res) => setTimeout(res, 1000));
      }
    }
  }
  function applyState(s) {
    if (s.full) nodes.clear();
    const changed = new Set();
    for (const n of s.nodes) { nodes.set(n.id, n); changed.add(n.id); }
    for (const id of s.removed) { nodes.delete(id); }
    version = s.v;
    meta = s.meta || meta;
    render(changed, s.full);
    if (window.znPage.onState) window.znPage.onState();
  }

  function setStatus(text, error) {
    const st = document.getElementById('zn-status');
    if (!text) { st.hidden = true; return; }
    st.hidden = false;
    st.textContent = text;
    st.classList.toggle('zn-error', !!error);
  }

  // ---- Rendering ------------------------------------------------------------------------
  function render(changed, full) {
    if (meta.status === 'loading') setStatus('Cargando el módulo…');
    else if (meta.status === 'error') setStatus('No se pudo cargar el módulo: ' + (meta.error || ''), true);
    else setStatus('');
    for (const [id, v] of views) {
      if (!nodes.has(id)) { v.el.remove(); views.delete(id); }
    }
    const app = document.getElementById('zn-app');
    const overlays = document.getElementById('zn-overlays');
    const roots = meta.roots || [];
    // The first root is the main screen; every later one is a modal form over it.
    roots.forEach((id, i) => {
      const v = ensure(id, changed, full);
      if (!v) return;
      if (i === 0) {
        v.el.classList.add('zn-main');
        if (v.el.parentNode !== app) app.appendChild(v.el);
      } else {
        let ov = document.getElementById('zn-modal-' + id);
        if (!ov) {
          ov = div('zn-overlay');
          ov.id = 'zn-modal-' + id;
          overlays.appendChild(ov);
        }
        v.el.classList.add('zn-modal-form');
        if (v.el.parentNode !== ov) ov.appendChild(v.el);
      }
    });
    for (const ov of Array.from(overlays.querySelectorAll('.zn-overlay[id^="zn-modal-"]'))) {
      const id = Number(ov.id.slice('zn-modal-'.length));
      if (!roots.includes(id) || roots[0] === id) ov.remove();
    }
    const mainRoot = roots[0];
    for (const el of Array.from(app.children)) {
      if (!mainRoot || el !== (views.get(mainRoot) || {}).el) el.remove();
    }
    resyncEdits();
    renderElsewhere();
    renderDialogs();
    markInactive();
    renderDownloads();
    renderReportProgress();
    syncFocus();
    busyCheck();
  }

  // A modal form or a dialog takes the person's input alone: every layer below the top one is
  // inert and shown inactive, as the host ignores its events until the top one is closed.
  function markInactive() {
    const overlays = Array.from(document.getElementById('zn-overlays').children)
      .filter((el) => el.classList.contains('zn-overlay'));
    const layers = [document.getElementById('zn-app')].concat(overlays);
    layers.forEach((el, i) => {
      const below = i < layers.length - 1;
      el.inert = below;
      el.classList.toggle('zn-inactive', below);
    });
  }

  function ensure(id, changed, full) {
    const n = nodes.get(id);
    if (!n) return null;
    let v = views.get(id);
    if (v && v.kind !== n.k) { v.el.remove(); views.delete(id); v = null; }
    const fresh = !v;
    if (!v) { v = create(n); views.set(id, v); }
    // A page control draws its tabs from its sheets: a sheet's caption counts as its own change.
    const tabsChanged = n.k === 'pages' && (n.c || []).some((c) => changed.has(c));
    if (fresh || full || changed.has(id) || tabsChanged) { v.node = n; update(v, n); }
    if (n.c && v.content) layoutChildren(v, n, changed, full);
    return v;
  }

  function div(cls) { const d = document.createElement('div'); if (cls) d.className = cls; return d; }
  function el(tag, cls) { const d = document.createElement(tag); if (cls) d.className = cls; return d; }

  function create(n) {
    const v = { kind: n.k, node: n, id: n.id };
    switch (n.k) {
      case 'form': {
        v.el = div('zn-form');
        v.title = div('zn-title');
        v.menubar = div('zn-menubar');
        v.content = div('zn-content');
        v.el.append(v.title, v.menubar, v.content);
        break;
      }
      case 'group': {
        v.el = el('fieldset', 'zn-group');
        v.legend = el('legend');
        v.content = div('zn-content');
        v.el.append(v.legend, v.content);
        break;
      }
      case 'radio': {
        v.el = el('fieldset', 'zn-group zn-radio');
        v.legend = el('legend');
        v.items = div('zn-radio-items');
        v.content = div('zn-content');
        v.el.append(v.legend, v.items, v.content);
        break;
      }
      case 'pages': {
        v.el = div('zn-pages');
        v.tabbar = div('zn-tabbar');
        v.content = div('zn-content');
        v.el.append(v.tabbar, v.content);
        break;
      }
      case 'tab': case 'panel': case 'other': {
        v.el = div('zn-panel');
        v.content = v.el;
        break;
      }
      case 'scroll': {
        v.el = div('zn-panel zn-scroll');
        v.content = v.el;
        break;
      }
      case 'edit': {
        v.el = el('input', 'zn-edit');
        v.el.type = 'text';
        v.el.autocomplete = 'off';
        v.el.spellcheck = false;
        v.el.addEventListener('input', () => editLater(v.id, v.el.value));
        v.el.addEventListener('keydown', (e) => onKey(v, e));
        break;
      }
      case 'memo': {
        v.el = el('textarea', 'zn-memo');
        v.el.addEventListener('input', () => editLater(v.id, v.el.value));
        break;
      }
      case 'check': {
        v.el = el('label', 'zn-check');
        v.box = el('input');
        v.box.type = 'checkbox';
        v.text = el('span');
        v.el.append(v.box, v.text);
        v.el.addEventListener('click', (e) => {
          e.preventDefault();
          if (!v.node.e) return;
          send({ type: 'click', id: v.id });
        });
        v.box.addEventListener('keydown', (e) => {
          if (e.key === ' ') { e.preventDefault(); send({ type: 'click', id: v.id }); }
        });
        v.focusEl = v.box;
        break;
      }
      case 'combo': {
        v.el = el('select', 'zn-combo');
        v.el.addEventListener('change', () => {
          const ix = v.el.selectedIndex - (v.placeholder ? 1 : 0);
          send({ type: 'select', id: v.id, index: ix });
        });
        v.el.addEventListener('keydown', (e) => onKey(v, e));
        break;
      }
      case 'button': case 'speed': {
        v.el = el('button', n.k === 'button' ? 'zn-button' : 'zn-speed');
        v.el.type = 'button';
        // A speed button never takes the focus on the host: the Tab key passes it by, as it
        // does on the desktop, instead of stopping on a control the host keeps refusing.
        if (n.k === 'speed') v.el.tabIndex = -1;
        v.el.addEventListener('click', () => send({ type: 'click', id: v.id }));
        break;
      }
      case 'nav': {
        v.el = div('zn-nav');
        break;
      }
      case 'grid': {
        createGrid(v);
        break;
      }
      case 'image': {
        v.el = el('span', 'zn-label');
        break;
      }
      default: {
        v.el = el('span', 'zn-label');
        break;
      }
    }
    v.el.dataset.id = n.id;
    if (n.n) v.el.dataset.name = n.n;
    const f = v.focusEl || v.el;
    if (['edit', 'memo', 'combo', 'check', 'button', 'speed', 'grid'].includes(n.k)) {
      f.addEventListener('pointerdown', () => { pointerTarget = v.id; });
      f.addEventListener('focusin', () => onFocusIn(v));
      f.addEventListener('focusout', () => flushEdits());
    }
    return v;
  }

  function onFocusIn(v) {
    if (programmaticFocus) return;
    // A click on a button or a box moves the focus itself (the click event does it on the
    // host), so the focus event is sent only for the keyboard and for text controls.
    const clickable = ['button', 'speed', 'check', 'grid'].includes(v.kind);
    const byPointer = pointerTarget === v.id;
    pointerTarget = null;
    if (clickable && byPointer) return;
    // The host's focus as the page last heard it, unless a focus sent since is not handled yet:
    // a quick click on one edit and Tab to the edit the host had before must both reach it.
    const hostFocus = focusSent.seq > acked() ? focusSent.id : meta.focus;
    if (hostFocus === v.id) return;
    focusSent.seq = send({ type: 'focus', id: v.id });
    focusSent.id = v.id;
  }

  function onKey(v, e) {
    if (e.isComposing) return;
    if (e.key === 'Enter' || e.key === 'Escape') {
      if (e.key === 'Enter') e.preventDefault();
      if (e.key === 'Escape' && (meta.roots || []).length < 2) e.preventDefault();
      send({ type: 'key', id: v.id, key: e.key });
      return;
    }
    if (v.node.kp && v.kind === 'edit' && e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      const t = v.el.value;
      const a = v.el.selectionStart ?? t.length, b = v.el.selectionEnd ?? t.length;
      pendingEdits.delete(v.id);
      const s = send({ type: 'key', id: v.id, key: e.key, before: t.slice(0, a), after: t.slice(b) });
      lastEditSeq.set(v.id, s);
      v.el.value = t.slice(0, a) + e.key + t.slice(b);
      v.el.setSelectionRange(a + 1, a + 1);
    }
  }

  function colour(n) { return n.col || ''; }

  // A caption as the desktop draws it: "&x" underlines x (its accelerator), "&&" is a '&'.
  function setCaption(target, text) {
    target.textContent = '';
    const t = text || '';
    let plain = '', done = false;
    for (let i = 0; i < t.length; ++i) {
      if (t[i] !== '&' || i + 1 >= t.length) { plain += t[i]; continue; }
      ++i;
      if (t[i] === '&' || done) { plain += t[i]; continue; }
      done = true;
      if (plain) target.appendChild(document.createTextNode(plain));
      plain = '';
      const u = el('u', 'zn-accel');
      u.textContent = t[i];
      target.appendChild(u);
    }
    if (plain) target.appendChild(document.createTextNode(plain));
  }

  function update(v, n) {
    const e = v.el;
    e.classList.toggle('zn-hidden', !n.v);
    if (n.hint) e.title = n.hint; else e.removeAttribute('title');
    e.style.color = n.fc || '';
    e.style.fontWeight = n.fb ? 'bold' : '';
    switch (n.k) {
      case 'form':
        v.title.textContent = n.t || '';
        if ((meta.roots || [])[0] === n.id && n.t) document.title = n.t;
        renderMenu(v, n.menu || []);
        break;
      case 'group':
        setCaption(v.legend, n.t);
        v.legend.classList.toggle('zn-hidden', !n.t);
        e.disabled = !n.e;
        break;
      case 'radio': {
        setCaption(v.legend, n.t);
        const items = n.it || [];
        v.items.style.gridTemplateColumns = 'repeat(' + Math.max(1, n.cols || 1) + ', auto)';
        v.items.textContent = '';
        items.forEach((text, i) => {
          const l = el('label');
          const r = el('input');
          r.type = 'radio';
          r.name = 'zn-radio-' + v.id;
          r.checked = i === n.ix;
          r.disabled = !n.e;
          r.dataset.index = i;
          r.addEventListener('click', (ev) => {
            ev.preventDefault();
            send({ type: 'select', id: v.id, index: i });
          });
          l.append(r, document.createTextNode(text));
          v.items.appendChild(l);
        });
        break;
      }
      case 'pages': {
        v.tabbar.textContent = '';
        for (const cid of n.c || []) {
          const t = nodes.get(cid);
          if (!t || t.k !== 'tab' || t.tv === false) continue;
          const b = el('button');
          b.type = 'button';
          setCaption(b, t.t || t.n);
          b.dataset.tab = t.n || '';
          b.classList.toggle('zn-active', cid === n.ap);
          b.disabled = !n.e;
          b.addEventListener('click', () => send({ type: 'tab', id: v.id, sheet: cid }));
          v.tabbar.appendChild(b);
        }
        break;
      }
      case 'tab':
        break;
      case 'edit': case 'memo': {
        if (n.k === 'edit') e.type = n.pw ? 'password' : 'text';
        e.readOnly = !!n.ro;
        e.disabled = !n.e;
        if (n.ml) e.maxLength = n.ml; else e.removeAttribute('maxlength');
        e.style.backgroundColor = colour(n);
        e.style.textTransform = n.cc === 'u' ? 'uppercase' : n.cc === 'l' ? 'lowercase' : '';
        setWidth(e, n);
        if (n.k === 'memo' && n.h > 0) e.style.height = n.h + 'px';
        setValue(v, n.pw ? null : (n.t || ''));
        break;
      }
      case 'check':
        setCaption(v.text, n.t);
        v.box.checked = n.ck === 1;
        v.box.indeterminate = n.ck === 2;
        v.box.disabled = !n.e;
        e.classList.toggle('zn-disabled', !n.e);
        break;
      case 'combo': {
        e.disabled = !n.e || !!n.ro;
        e.style.backgroundColor = colour(n);
        setWidth(e, n);
        const items = n.it || [];
        e.textContent = '';
        v.placeholder = n.ix < 0;
        if (v.placeholder) {
          const o = el('option');
          o.textContent = n.t || '';
          o.value = '';
          e.appendChild(o);
        }
        items.forEach((t, i) => {
          const o = el('option');
          o.textContent = t;
          o.value = String(i);
          e.appendChild(o);
        });
        e.selectedIndex = v.placeholder ? 0 : n.ix;
        break;
      }
      case 'button': case 'speed': {
        if (n.t) setCaption(e, n.t);
        else e.textContent = n.glyph === 'date' ? '▦' : '…';
        e.disabled = !n.e;
        break;
      }
      case 'label':
        setCaption(e, n.t);
        if (n.w > 0 && !n.t) e.style.minWidth = n.w + 'px';
        break;
      case 'nav':
        renderNav(v, n);
        break;
      case 'grid':
        updateGrid(v, n);
        break;
      default:
        break;
    }
  }

  function setWidth(e, n) {
    if (n.w > 0) e.style.width = n.w + 'px'; else e.style.width = '';
  }

  function setValue(v, text) {
    const e = v.el;
    if (text === null) return;
    const focused = document.activeElement === e;
    if (focused) {
      // The person's own typing wins until the host has handled it.
      if (pendingEdits.has(v.id)) return;
      if ((lastEditSeq.get(v.id) || 0) > acked()) return;
    }
    if (e.value !== text) e.value = text;
  }

  // Once the host has handled what was typed, the edit shows the host's text (a refused or
  // changed text included).
  function resyncEdits() {
    const done = acked();
    for (const [id, s] of lastEditSeq) {
      if (s > done || pendingEdits.has(id)) continue;
      lastEditSeq.delete(id);
      const v = views.get(id), n = nodes.get(id);
      if (v && n && (n.k === 'edit' || n.k === 'memo') && !n.pw && v.el.value !== (n.t || '')) v.el.value = n.t || '';
    }
  }

  // Children flow in rows by their Top, each row ordered by Left; aligned children take the
  // whole width (top ones first, bottom ones last).
  function layoutChildren(v, n, changed, full) {
    const kids = [];
    for (const cid of n.c) {
      const cv = ensure(cid, changed, full);
      if (cv) kids.push({ v: cv, n: nodes.get(cid) });
    }
    if (v.kind === 'pages') {
      for (const k of kids) {
        if (k.n.k === 'tab') k.v.el.classList.toggle('zn-hidden', k.n.id !== n.ap);
      }
    }
    const key = kids.map((k) => k.n.id + ':' + k.n.x + ',' + k.n.y + ',' + (k.n.al || '')).join('|');
    if (v.layoutKey === key) return;
    v.layoutKey = key;
    const active = document.activeElement;
    const tops = [], bottoms = [], middle = [], free = [];
    for (const k of kids) {
      const al = k.n.al || '';
      if (al === 'top') tops.push(k);
      else if (al === 'bottom') bottoms.push(k);
      else if (al) middle.push(k);
      else free.push(k);
    }
    free.sort((a, b) => (a.n.y - b.n.y) || (a.n.x - b.n.x));
    const rows = [];
    for (const k of free) {
      const last = rows[rows.length - 1];
      const h = Math.max(8, Math.min(k.n.h || 21, 40));
      if (last && k.n.y < last.top + Math.max(10, last.h * 0.6)) last.items.push(k);
      else rows.push({ top: k.n.y, h, items: [k] });
    }
    const target = v.content;
    const frag = document.createDocumentFragment();
    // An aligned child keeps its height (top, bottom) or takes what is left (client); on the
    // main screen the page's CSS makes them follow the window (app.css, .zn-main).
    const block = (k) => {
      const b = div('zn-block zn-al-' + k.n.al);
      if (k.n.h > 0) b.style.setProperty('--zn-h', k.n.h + 'px');
      b.appendChild(k.v.el);
      return b;
    };
    target.classList.toggle('zn-fill', tops.length + middle.length + bottoms.length > 0);
    for (const k of tops) frag.appendChild(block(k));
    for (const k of middle) frag.appendChild(block(k));
    for (const r of rows) {
      const row = div('zn-row');
      r.items.sort((a, b) => a.n.x - b.n.x);
      let right = -1;
      for (const k of r.items) {
        if (right >= 0 && k.n.x - right > 12) k.v.el.style.marginLeft = Math.min(40, k.n.x - right - 6) + 'px';
        else k.v.el.style.marginLeft = '';
        right = k.n.x + (k.n.w || 0);
        if (['group', 'pages', 'panel', 'radio', 'scroll', 'grid'].includes(k.n.k) && k.n.w > 0)
          k.v.el.style.flex = '1 1 ' + k.n.w + 'px';
        row.appendChild(k.v.el);
      }
      frag.appendChild(row);
    }
    for (const k of bottoms) frag.appendChild(block(k));
    // Keep the tab bar and the legend of the container; replace only the children area.
    target.textContent = '';
    target.appendChild(frag);
    if (active && active !== document.activeElement && document.contains(active)) {
      programmaticFocus = true;
      active.focus();
      programmaticFocus = false;
    }
  }

  function renderMenu(v, items) {
    const key = JSON.stringify(items);
    if (v.menuKey === key) return;
    v.menuKey = key;
    v.menubar.textContent = '';
    v.menubar.classList.toggle('zn-hidden', items.length === 0);
    for (const m of items) {
      if (m.v === false) continue;
      const wrap = div('zn-menu');
      const b = el('button');
      b.type = 'button';
      setCaption(b, m.t);
      b.disabled = !m.e;
      wrap.appendChild(b);
      if (m.sub && m.sub.length) {
        const sub = div('zn-submenu');
        for (const s of m.sub) {
          if (s.v === false || s.t === '-') continue;
          const sb = el('button');
          sb.type = 'button';
          setCaption(sb, s.t);
          sb.disabled = !s.e;
          sb.addEventListener('click', () => { wrap.classList.remove('zn-open'); send({ type: 'menu', id: s.id }); });
          sub.appendChild(sb);
        }
        wrap.appendChild(sub);
        b.addEventListener('click', () => wrap.classList.toggle('zn-open'));
      } else {
        b.addEventListener('click', () => send({ type: 'menu', id: m.id }));
      }
      v.menubar.appendChild(wrap);
    }
  }

  const NAV = { first: ['|◀', 'Primero'], prior: ['◀', 'Anterior'], next: ['▶', 'Siguiente'],
                last: ['▶|', 'Último'], insert: ['+', 'Insertar'], delete: ['−', 'Eliminar'],
                edit: ['✎', 'Editar'], post: ['✓', 'Grabar'], cancel: ['✗', 'Cancelar'],
                refresh: ['↻', 'Refrescar'] };
  function renderNav(v, n) {
    v.el.textContent = '';
    for (const b of n.btns || []) {
      if (b.v === false) continue;
      const info = NAV[b.b] || [b.b, b.b];
      const btn = el('button');
      btn.type = 'button';
      btn.textContent = info[0];
      btn.title = info[1];
      btn.dataset.nav = b.b;
      btn.disabled = !b.e || !n.e;
      btn.addEventListener('click', () => send({ type: 'nav', id: v.id, button: b.b }));
      v.el.appendChild(btn);
    }
  }

  // ---- Grid -----------------------------------------------------------------------------
  function createGrid(v) {
    v.el = div('zn-grid');
    v.view = div('zn-grid-view');
    v.table = el('table');
    v.colgroup = el('colgroup');
    v.thead = el('thead');
    v.tbody = el('tbody');
    v.table.append(v.colgroup, v.thead, v.tbody);
    v.spacerTop = gridSpacer();
    v.spacerBottom = gridSpacer();
    v.view.appendChild(v.table);
    v.info = div('zn-grid-info');
    v.el.append(v.view, v.info);
    v.cache = new Map();  // chunk -> rows, the most recently used last
    v.loading = new Set();
    v.rowEls = [];        // the row elements between the spacers, reused from paint to paint
    v.dv = -1;
    v.view.tabIndex = 0;
    v.focusEl = v.view;
    v.view.addEventListener('scroll', () => paintGrid(v));
    // A grid that follows the window paints the rows its new height shows.
    if (window.ResizeObserver) new ResizeObserver(() => { v.painted = null; paintGrid(v); }).observe(v.view);
    // The keys of a desktop grid: rows up and down, a page, the first and the last.
    v.view.addEventListener('keydown', (e) => {
      if (e.target !== v.view) return;
      const n = v.node, rc = n.rc || 0, page = Math.max(1, Math.floor(v.view.clientHeight / ROW_H) - 1);
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
      let row = -1;
      if (e.key in moves) row = Math.min(rc - 1, Math.max(0, (n.rn < 0 ? 0 : n.rn) + moves[e.key]));
      else if (e.key === 'Home' && e.ctrlKey) row = 0;
      else if (e.key === 'End' && e.ctrlKey) row = rc - 1;
      else if (e.key === 'Enter' || e.key === 'Escape') { e.preventDefault(); send({ type: 'key', id: v.id, key: e.key }); return; }
      else return;
      e.preventDefault();
      if (row >= 0 && row !== n.rn) send({ type: 'gridrow', id: v.id, row });
    });
    // Clicks: a row becomes current; a second click on the same row soon after is a double
    // click (the rows are painted anew in between, so the browser's own would be lost): it
    // edits an editable cell or goes to the grid's double-click handler.
    v.tbody.addEventListener('click', (e) => {
      const tr = e.target.closest('tr[data-row]');
      if (!tr || e.target.closest('input,select')) return;
      const row = Number(tr.dataset.row);
      const td = e.target.closest('td[data-col]');
      const col = td ? Number(td.dataset.col) : -1;
      if (e.target.classList.contains('zn-cellbtn')) {
        send({ type: 'gridbtn', id: v.id, row, col });
        return;
      }
      const now = performance.now();
      const last = v.lastClick;
      if (last && last.row === row && now - last.t < 450) {
        v.lastClick = null;
        const c = (v.node.cols || [])[col];
        if (td && c && !c.ro && !v.node.ro) startCellEdit(v, row, col, td);
        else send({ type: 'dblclick', id: v.id });
        return;
      }
      v.lastClick = { row, t: now };
      send({ type: 'gridrow', id: v.id, row });  // also takes the focus when on the row already
    });
  }

  function visibleCols(n) { return (n.cols || []).map((c, i) => Object.assign({ i }, c)).filter((c) => c.vis !== false); }

  function updateGrid(v, n) {
    // An aligned grid fills its box; another one keeps its own height.
    if (n.al === 'client') v.view.style.height = '';
    else if (n.h > 60) v.view.style.height = Math.max(120, n.h - 24) + 'px';
    v.el.classList.toggle('zn-grid-fill', n.al === 'client');
    const cols = visibleCols(n);
    const colKey = JSON.stringify(cols);
    if (colKey !== v.colKey) {
      v.colKey = colKey;
      v.colgroup.textContent = '';
      v.thead.textContent = '';
      const tr = el('tr');
      let total = 0;
      for (const c of cols) {
        const cg = el('col');
        const w = Math.max(30, c.w || 80);
        total += w;
        cg.style.width = w + 'px';
        v.colgroup.appendChild(cg);
        const th = el('th');
        th.textContent = c.t || c.f;
        th.title = c.f || '';
        tr.appendChild(th);
      }
      v.table.style.width = total + 'px';
      v.thead.appendChild(tr);
      v.painted = null;
    }
    if (n.dv !== v.dv || n.rc !== v.rc) {
      v.dv = n.dv;
      v.rc = n.rc;
      dropGridCache(v);
    }
    v.info.textContent = (n.rc || 0) + ' registros' + (n.rn >= 0 ? ' · registro ' + (n.rn + 1) : '') +
                         (n.ds === 'insert' ? ' · nuevo registro' : n.ds === 'edit' ? ' · editando' : '');
    // A record being inserted is not among the rows yet: it shows under the titles.
    if (v.newRow) { v.newRow.remove(); v.newRow = null; }
    if (n.ds === 'insert' && n.cur) {
      const tr = el('tr', 'zn-current zn-new');
      for (const c of cols) {
        const th = el('th');
        th.textContent = n.cur[c.i] ?? '';
        tr.appendChild(th);
      }
      v.newRow = tr;
      v.thead.appendChild(tr);
    }
    if (n.rn !== v.rn) {
      v.rn = n.rn;
      v.painted = null;
      scrollToRow(v, n.rn);
    }
    paintGrid(v);
  }

  function scrollToRow(v, row) {
    if (row < 0) return;
    const top = row * ROW_H, h = v.view.clientHeight - ROW_H;
    if (top < v.view.scrollTop) v.view.scrollTop = top;
    else if (top + ROW_H > v.view.scrollTop + h) v.view.scrollTop = top - h + ROW_H;
  }

  // ---- Grid rows: a small cache of fetched chunks, the neighbours fetched ahead ------------
  // The cache holds the last GRID_CACHE chunks used; it is dropped whenever the grid's data
  // changes on the host (the list reopened, another company, a record saved, deleted or
  // refreshed, another current record), and answers still on their way are then ignored.
  const GRID_CACHE = 12;
  function dropGridCache(v) {
    v.cache.clear();
    v.loading.clear();
    v.painted = null;
  }
  function cachedChunk(v, chunk) {
    const data = v.cache.get(chunk);
    if (data) { v.cache.delete(chunk); v.cache.set(chunk, data); }
    return data;
  }
  function fetchChunk(v, chunk) {
    if (chunk < 0 || chunk * CHUNK >= (v.node.rc || 0)) return;
    if (v.cache.has(chunk) || v.loading.has(chunk)) return;
    v.loading.add(chunk);
    const dv = v.dv, rc = v.rc;
    api('/api/rows?id=' + v.id + '&offset=' + chunk * CHUNK + '&count=' + CHUNK)
      .then((r) => (r.ok ? r.json() : null))
      .then((data) => {
        if (dv !== v.dv || rc !== v.rc) return;  // an answer about data since replaced
        v.loading.delete(chunk);
        if (!data) return;
        v.cache.set(chunk, data.rows || []);
        while (v.cache.size > GRID_CACHE) v.cache.delete(v.cache.keys().next().value);
        // Only a chunk in view repaints; one fetched ahead waits in the cache for its scroll.
        const [first, last] = v.inView || [0, 0];
        if (chunk * CHUNK < last && (chunk + 1) * CHUNK > first) {
          v.painted = null;
          paintGrid(v);
        }
      })
      .catch(() => { if (dv === v.dv && rc === v.rc) v.loading.delete(chunk); });
  }
  // While the person reads, the chunks of the page before and the page after come ahead, so
  // that the next scroll paints from the cache within its own frame.
  function fetchAhead(v, first, last) {
    const ahead = Math.max(CHUNK, last - first);
    const from = Math.floor(Math.max(0, first - ahead) / CHUNK);
    const to = Math.floor(Math.max(0, Math.min(v.node.rc || 0, last + ahead) - 1) / CHUNK);
    for (let c = Math.floor(first / CHUNK); c <= to; ++c) fetchChunk(v, c);
    for (let c = Math.floor(first / CHUNK) - 1; c >= from; --c) fetchChunk(v, c);
  }

  // ---- Grid painting: the row elements are reused, only changed cells are written ---------
  function gridSpacer() {
    const tr = el('tr', 'zn-spacer');
    const td = el('td');
    td.style.padding = '0';
    td.style.border = '0';
    tr.appendChild(td);
    tr.style.display = 'none';
    return tr;
  }
  function sizeSpacer(tr, h, span) {
    const td = tr.firstChild;
    if (td.colSpan !== span) td.colSpan = span;
    const display = h > 0 ? '' : 'none';
    if (tr.style.display !== display) tr.style.display = display;
    if (h > 0 && td.style.height !== h + 'px') td.style.height = h + 'px';
  }
  function gridRowEl(n, cols) {
    const tr = el('tr');
    for (const c of cols) {
      const td = el('td');
      td.dataset.col = c.i;
      if (c.col) td.style.backgroundColor = c.col;
      if (c.ro || n.ro) td.classList.add('zn-ro');
      td.znText = '';
      td.znBtn = false;
      tr.appendChild(td);
    }
    return tr;
  }
  function fillGridRow(tr, n, cols, r, row) {
    const rowText = String(r);
    if (tr.dataset.row !== rowText) tr.dataset.row = rowText;
    const cls = r === n.rn ? 'zn-current' : '';
    if (tr.className !== cls) tr.className = cls;
    for (let k = 0; k < cols.length; ++k) {
      const c = cols[k], td = tr.cells[k];
      const text = row ? String(row[c.i] ?? '') : '';
      const btn = !!(c.btn && r === n.rn);
      if (td.znText === text && td.znBtn === btn) continue;
      td.textContent = text;
      if (btn) {
        const b = el('button', 'zn-cellbtn');
        b.type = 'button';
        b.textContent = '…';
        td.appendChild(b);
      }
      td.znText = text;
      td.znBtn = btn;
    }
  }

  function paintGrid(v) {
    const n = v.node;
    const rc = n.rc || 0;
    const viewH = Math.min(v.view.clientHeight || 260, 4000);
    const first = Math.max(0, Math.floor(v.view.scrollTop / ROW_H) - 5);
    const last = Math.min(rc, first + Math.ceil(viewH / ROW_H) + 10);
    const key = first + ':' + last;
    if (v.painted === key || v.editing) return;
    v.inView = [first, last];
    const cols = visibleCols(n);
    // Other columns or another read-only state: the rows are made anew.
    const shape = v.colKey + '|' + !!n.ro;
    if (v.rowShape !== shape) {
      v.rowShape = shape;
      v.rowEls = [];
      v.tbody.textContent = '';
    }
    if (!v.spacerTop.parentNode) v.tbody.append(v.spacerTop, v.spacerBottom);
    let missing = false;
    const count = Math.max(0, last - first);
    while (v.rowEls.length > count) v.rowEls.pop().remove();
    while (v.rowEls.length < count) {
      const tr = gridRowEl(n, cols);
      v.tbody.insertBefore(tr, v.spacerBottom);
      v.rowEls.push(tr);
    }
    for (let r = first; r < last; ++r) {
      let row = null;
      if (r === n.rn && n.cur) row = n.cur;  // the record being edited
      else {
        const data = cachedChunk(v, Math.floor(r / CHUNK));
        if (data) row = data[r % CHUNK] || null;
        else { missing = true; fetchChunk(v, Math.floor(r / CHUNK)); }
      }
      fillGridRow(v.rowEls[r - first], n, cols, r, row);
    }
    sizeSpacer(v.spacerTop, first * ROW_H, cols.length || 1);
    sizeSpacer(v.spacerBottom, (rc - last) * ROW_H, cols.length || 1);
    v.painted = missing ? null : key;
    if (!missing) fetchAhead(v, first, last);
    if (!missing && count && !v.el.dataset.painted) v.el.dataset.painted = '1';
  }

  function startCellEdit(v, row, col, td) {
    const n = v.node;
    const c = (n.cols || [])[col];
    if (!c || c.ro || n.ro || !n.e) return;
    if (row !== n.rn) send({ type: 'gridrow', id: v.id, row });
    const chunk = v.cache.get(Math.floor(row / CHUNK)) || [];
    const current = (chunk[row % CHUNK] || [])[col] ?? '';
    let input;
    if (c.pick && c.pick.length) {
      input = el('select');
      for (const p of ['', ...c.pick]) { const o = el('option'); o.textContent = p; input.appendChild(o); }
      input.value = current;
    } else {
      input = el('input');
      input.value = current;
    }
    v.editing = true;
    td.znText = null;  // the next paint writes the cell again
    td.textContent = '';
    td.appendChild(input);
    input.focus();
    let done = false;
    const finish = (commit) => {
      if (done) return;
      done = true;
      v.editing = false;
      if (commit && input.value !== current) send({ type: 'gridcell', id: v.id, row, col, text: input.value });
      v.painted = null;
      paintGrid(v);
    };
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); finish(true); }
      else if (e.key === 'Escape') { e.preventDefault(); finish(false); }
    });
    input.addEventListener('blur', () => finish(true));
    if (input.tagName === 'SELECT') input.addEventListener('change', () => finish(true));
  }

  // ---- Formats --------------------------------------------------------------------------
  // The process's short date format (meta.fmt, as the fields use it): day, month and year in
  // the format's order, separated by its separator.
  function dateFormat() { return (meta.fmt && meta.fmt.date) || 'dd/MM/yyyy'; }
  function dateOrder() {
    const f = dateFormat().toLowerCase();
    return ['d', 'm', 'y'].sort((a, b) => f.indexOf(a) - f.indexOf(b));
  }
  function isoToDateText(iso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso || '');
    if (!m) return '';
    const parts = { y: m[1], m: m[2], d: m[3] };
    return dateOrder().map((k) => parts[k]).join((meta.fmt && meta.fmt.ds) || '/');
  }
  // The ISO text of a date typed as the fields read it (one or two digits for day and month,
  // two or four for the year); '' when it is no date.
  function dateTextToIso(text) {
    const sep = (meta.fmt && meta.fmt.ds) || '/';
    const bits = String(text).trim().split(sep);
    if (bits.length !== 3 || !bits.every((b) => /^\d+$/.test(b))) return '';
    const parts = {};
    dateOrder().forEach((k, i) => { parts[k] = bits[i]; });
    if (parts.d.length > 2 || parts.m.length > 2 || (parts.y.length !== 2 && parts.y.length !== 4)) return '';
    let y = Number(parts.y);
    if (parts.y.length === 2) y += y < 50 ? 2000 : 1900;
    const mo = Number(parts.m), d = Number(parts.d);
    const dt = new Date(Date.UTC(y, mo - 1, d));
    if (y < 1 || dt.getUTCFullYear() !== y || dt.getUTCMonth() !== mo - 1 || dt.getUTCDate() !== d) return '';
    return String(y).padStart(4, '0') + '-' + String(mo).padStart(2, '0') + '-' + String(d).padStart(2, '0');
  }

  // ---- Query by example and date dialogs ------------------------------------------------
  // Dates are shown and typed in the process's date format (above); the host gets yyyy-mm-dd.
  const pad2 = (n) => String(n).padStart(2, '0');
  const isoOf = (d) => d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());
  const dmyOf = (d) => isoToDateText(isoOf(d));
  function parseIso(t) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(t || '');
    return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
  }
  function parseDmy(t) {
    const iso = dateTextToIso(t || '');
    return iso ? parseIso(iso) : null;
  }
  const MONTHS = ['enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio', 'julio', 'agosto',
                  'septiembre', 'octubre', 'noviembre', 'diciembre'];

  // A text field (the date format) over a month calendar. Enter accepts, Escape cancels, Page Up and
  // Page Down change the month, Alt+arrows move the day; a click on a day chooses it.
  function renderDateDialog(d, ov, body, button, answer) {
    body.classList.add('zn-date-body');
    const input = el('input', 'zn-edit zn-date-input');
    input.type = 'text';
    input.placeholder = dateFormat().replace(/y/gi, 'a').toLowerCase();
    input.setAttribute('aria-label', 'Fecha (' + input.placeholder + ')');
    const cal = div('zn-calendar');
    const msg = div('zn-date-error zn-dialog-error');
    msg.hidden = true;
    const col = div('zn-date-col');
    col.append(input, cal, msg);
    body.appendChild(col);
    let current = parseIso(d.initial) || new Date();
    let shown = new Date(current.getFullYear(), current.getMonth(), 1);
    input.value = dmyOf(current);
    const choose = (day) => { current = day; shown = new Date(day.getFullYear(), day.getMonth(), 1); input.value = dmyOf(day); draw(); };
    function draw() {
      cal.textContent = '';
      const head = div('zn-cal-head');
      const prev = el('button', 'zn-speed'); prev.type = 'button'; prev.textContent = '◀'; prev.title = 'Mes anterior';
      const next = el('button', 'zn-speed'); next.type = 'button'; next.textContent = '▶'; next.title = 'Mes siguiente';
      const title = el('span', 'zn-cal-title');
      title.textContent = MONTHS[shown.getMonth()] + ' ' + shown.getFullYear();
      prev.addEventListener('click', () => { shown = new Date(shown.getFullYear(), shown.getMonth() - 1, 1); draw(); });
      next.addEventListener('click', () => { shown = new Date(shown.getFullYear(), shown.getMonth() + 1, 1); draw(); });
      head.append(prev, title, next);
      const table = el('table', 'zn-cal');
      const hr = el('tr');
      for (const n of ['lu', 'ma', 'mi', 'ju', 'vi', 'sá', 'do']) { const th = el('th'); th.textContent = n; hr.appendChild(th); }
      table.appendChild(hr);
      const first = (shown.getDay() + 6) % 7;  // Monday first
      const days = new Date(shown.getFullYear(), shown.getMonth() + 1, 0).getDate();
      let tr = el('tr');
      for (let i = 0; i < first; ++i) tr.appendChild(el('td'));
      for (let day = 1; day <= days; ++day) {
        if (tr.children.length === 7) { table.appendChild(tr); tr = el('tr'); }
        const td = el('td');
        const b = el('button', 'zn-cal-day');
        b.type = 'button';
        b.textContent = day;
        const date = new Date(shown.getFullYear(), shown.getMonth(), day);
        b.dataset.date = isoOf(date);
        if (isoOf(date) === isoOf(current)) b.classList.add('zn-active');
        b.addEventListener('click', () => { choose(date); input.focus(); });
        b.addEventListener('dblclick', () => { choose(date); accept(); });
        td.appendChild(b);
        tr.appendChild(td);
      }
      table.appendChild(tr);
      cal.append(head, table);
    }
    function accept() {
      const day = parseDmy(input.value);
      if (!day) { msg.hidden = false; msg.textContent = "'" + input.value + "' no es una fecha válida"; input.focus(); return; }
      answer({ date: isoOf(day) });
    }
    input.addEventListener('input', () => {
      msg.hidden = true;
      const day = parseDmy(input.value);
      if (day) { current = day; shown = new Date(day.getFullYear(), day.getMonth(), 1); draw(); }
    });
    ov.addEventListener('keydown', (e) => {
      if (ov.dataset.answered) return;
      if (e.key === 'Enter' && !(e.target && e.target.tagName === 'BUTTON')) { e.preventDefault(); accept(); }
      else if (e.key === 'Escape') { e.preventDefault(); answer({ cancel: true }); }
      else if (e.key === 'PageUp' || e.key === 'PageDown') {
        e.preventDefault();
        const k = e.key === 'PageUp' ? -1 : 1;
        choose(new Date(current.getFullYear(), current.getMonth() + k, Math.min(current.getDate(), new Date(current.getFullYear(), current.getMonth() + k + 1, 0).getDate())));
      } else if (e.altKey && ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(e.key)) {
        e.preventDefault();
        const k = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 }[e.key];
        choose(new Date(current.getFullYear(), current.getMonth(), current.getDate() + k));
      }
    });
    draw();
    button('Aceptar', accept);
    button('Cancelar', () => answer({ cancel: true }));
    setTimeout(() => input.select(), 0);
    return input;
  }

  // One line per field: its label, an operator of its kind and the value (a second one for
  // "entre"). A line with a value (or an operator that takes none) is a condition; all of them
  // must hold. Enter accepts, Escape cancels.
  const QBE_OPS = { contiene: 'contiene', '=': 'igual a', '<>': 'distinto de', '<': 'menor que',
                    '<=': 'menor o igual a', '>': 'mayor que', '>=': 'mayor o igual a',
                    entre: 'entre', como: 'como (% y _ comodines)', nulo: 'está vacío',
                    nonulo: 'no está vacío' };
  function renderQbeDialog(d, ov, body, button, answer) {
    body.classList.add('zn-qbe-body');
    const table = el('table', 'zn-qbe');
    const head = el('tr');
    for (const t of ['Campo', 'Condición', 'Valor', '']) { const th = el('th'); th.textContent = t; head.appendChild(th); }
    table.appendChild(head);
    const rows = [];
    const prior = new Map();
    for (const c of d.conds || []) if (!prior.has(c.f)) prior.set(c.f, c);
    (d.fields || []).forEach((f, i) => {
      const tr = el('tr');
      tr.dataset.field = f.n;
      const label = el('label');
      const sel = el('select', 'zn-combo zn-qbe-op');
      const v = el('input', 'zn-edit zn-qbe-v');
      const v2 = el('input', 'zn-edit zn-qbe-v2');
      v.id = 'zn-qbe-' + d.id + '-' + i;
      label.htmlFor = v.id;
      label.textContent = f.t || f.n;
      sel.setAttribute('aria-label', 'Condición de ' + (f.t || f.n));
      v2.setAttribute('aria-label', 'Hasta (' + (f.t || f.n) + ')');
      for (const op of d.ops || []) {
        if (!op.k.includes(f.k)) continue;
        const o = el('option');
        o.value = op.c;
        o.textContent = QBE_OPS[op.c] || op.c;
        o.dataset.nv = op.nv;
        sel.appendChild(o);
      }
      sel.value = f.k === 't' ? 'contiene' : '=';
      for (const inp of [v, v2]) { inp.type = 'text'; inp.autocomplete = 'off'; inp.spellcheck = false; if (f.k === 'd') inp.placeholder = 'dd/mm/aaaa'; }
      const p = prior.get(f.n);
      if (p) { sel.value = p.op; v.value = p.v || ''; v2.value = p.v2 || ''; }
      const sync = () => {
        const nv = Number((sel.selectedOptions[0] || {}).dataset ? sel.selectedOptions[0].dataset.nv : 1);
        v.classList.toggle('zn-hidden', nv === 0);
        v2.classList.toggle('zn-hidden', nv !== 2);
      };
      sel.addEventListener('change', sync);
      sync();
      const cells = [label, sel, v, v2].map((x) => { const td = el('td'); td.appendChild(x); return td; });
      tr.append(...cells);
      table.appendChild(tr);
      rows.push({ f, sel, v, v2 });
    });
    const wrap = div('zn-qbe-wrap');
    wrap.appendChild(table);
    body.appendChild(wrap);
    const collect = () => {
      const conds = [];
      for (const r of rows) {
        const op = r.sel.value;
        const nv = Number(r.sel.selectedOptions[0] ? r.sel.selectedOptions[0].dataset.nv : 1);
        if (nv === 0) { if (op === 'nulo' || op === 'nonulo') { if (r.sel.dataset.touched) conds.push({ f: r.f.n, op }); } continue; }
        if (r.v.value === '' && (nv < 2 || r.v2.value === '')) continue;
        conds.push({ f: r.f.n, op, v: r.v.value, v2: nv === 2 ? r.v2.value : '' });
      }
      return conds;
    };
    for (const r of rows) {
      r.sel.addEventListener('change', () => { r.sel.dataset.touched = '1'; });
      if ((d.conds || []).some((c) => c.f === r.f.n && (c.op === 'nulo' || c.op === 'nonulo'))) r.sel.dataset.touched = '1';
    }
    ov.addEventListener('keydown', (e) => {
      if (ov.dataset.answered) return;
      if (e.key === 'Enter' && !(e.target && e.target.tagName === 'BUTTON')) { e.preventDefault(); answer({ conds: collect() }); }
      else if (e.key === 'Escape') { e.preventDefault(); answer({ cancel: true }); }
    });
    button('Aceptar', () => answer({ conds: collect() }));
    button('Limpiar', () => { for (const r of rows) { r.v.value = ''; r.v2.value = ''; delete r.sel.dataset.touched; r.sel.value = r.f.k === 't' ? 'contiene' : '='; r.sel.dispatchEvent(new Event('change')); delete r.sel.dataset.touched; } if (rows[0]) rows[0].v.focus(); });
    button('Cancelar', () => answer({ cancel: true }));
    const first = rows.find((r) => r.v.value !== '') || rows[0];
    return first ? first.v : null;
  }

  // ---- Dialogs --------------------------------------------------------------------------
  const ICONS = { error: '×', warning: '!', information: 'i', confirmation: '?', custom: '' };
  function renderDialogs() {
    const host = document.getElementById('zn-overlays');
    const open = new Set((meta.dialogs || []).map((d) => d.id));
    for (const ov of Array.from(host.querySelectorAll('.zn-overlay[data-dialog]'))) {
      if (!open.has(Number(ov.dataset.dialog))) ov.remove();
    }
    for (const d of meta.dialogs || []) {
      if (host.querySelector('.zn-overlay[data-dialog="' + d.id + '"]')) continue;
      const ov = div('zn-overlay');
      ov.dataset.dialog = d.id;
      const box = div('zn-dialog');
      box.setAttribute('role', 'dialog');
      box.dataset.type = d.type;
      box.dataset.kind = d.kind || '';
      const title = div('zn-title');
      title.textContent = d.caption || document.title;
      const body = div('zn-dialog-body');
      const buttons = div('zn-dialog-buttons');
      box.append(title, body, buttons);
      ov.appendChild(box);
      let focusTarget = null;
      const answer = (a) => { ov.dataset.answered = '1'; send(Object.assign({ type: 'answer', dialog: d.id }, a)); };
      const button = (text, fn) => { const b = el('button', 'zn-button'); b.type = 'button'; b.textContent = text; b.addEventListener('click', () => { if (!ov.dataset.answered) fn(); }); buttons.appendChild(b); return b; };
      if (d.type === 'message') {
        const icon = el('span', 'zn-icon zn-icon-' + (d.kind || 'custom'));
        icon.textContent = ICONS[d.kind] || '';
        const text = el('div', 'zn-dialog-text');
        text.textContent = d.text || '';
        body.append(icon, text);
        for (const b of d.buttons || []) {
          const btn = button(b.t, () => answer({ r: b.r }));
          btn.dataset.result = b.r;
          if (b.def || !focusTarget) focusTarget = b.def ? btn : (focusTarget || btn);
        }
        ov.addEventListener('keydown', (e) => {
          if (e.key !== 'Escape') return;
          const esc = (d.buttons || []).find((b) => b.r === 2) || (d.buttons || []).find((b) => b.r === 7) ||
                      ((d.buttons || []).length === 1 ? d.buttons[0] : null);
          if (esc) { e.preventDefault(); answer({ r: esc.r }); }
        });
      } else if (d.type === 'date') {
        focusTarget = renderDateDialog(d, ov, body, button, answer);
      } else if (d.type === 'qbe') {
        focusTarget = renderQbeDialog(d, ov, body, button, answer);
      } else if (d.type === 'save') {
        const input = el('input');
        input.type = 'text';
        input.value = d.name || '';
        input.size = 40;
        body.append(document.createTextNode('Nombre del archivo: '), input);
        focusTarget = input;
        button('Guardar', () => { if (input.value) answer({ name: input.value.replace(/^.*[\\/]/, '') }); });
        button('Cancelar', () => answer({ cancel: true }));
      } else if (d.type === 'open') {
        const input = el('input');
        input.type = 'file';
        body.appendChild(input);
        focusTarget = input;
        button('Abrir', async () => {
          const f = input.files && input.files[0];
          if (!f) return;
          ov.dataset.answered = '1';
          const r = await api('/api/upload?dialog=' + d.id + '&name=' + encodeURIComponent(f.name),
                              { method: 'POST', body: f, headers: { 'Content-Type': 'application/octet-stream' } });
          if (!r.ok) delete ov.dataset.answered;
        });
        button('Cancelar', () => answer({ cancel: true }));
      } else if (d.type === 'preview') {
        focusTarget = renderPreview(d, box, body, buttons, answer, button);
      }
      host.appendChild(ov);
      if (focusTarget) { programmaticFocus = true; focusTarget.focus(); programmaticFocus = false; }
    }
  }

  // Another tab holds the screen: this one says so and offers to take it over.
  function renderElsewhere() {
    const elsewhere = !!meta.owner && meta.owner !== tabId;
    let ov = document.getElementById('zn-elsewhere');
    if (!elsewhere) { if (ov) ov.remove(); return; }
    if (ov) return;
    ov = div('zn-overlay zn-elsewhere');
    ov.id = 'zn-elsewhere';
    const box = div('zn-dialog');
    box.setAttribute('role', 'dialog');
    const title = div('zn-title');
    title.textContent = document.title;
    const body = div('zn-dialog-body');
    body.textContent = 'La pantalla está abierta en otra pestaña o ventana. Puede seguir allí o usarla aquí; la otra dejará de responder.';
    const buttons = div('zn-dialog-buttons');
    const b = el('button', 'zn-button');
    b.type = 'button';
    b.textContent = 'Usar aquí';
    b.addEventListener('click', () => { enqueue({ type: 'takeover' }); sendSize(); });
    buttons.appendChild(b);
    box.append(title, body, buttons);
    ov.appendChild(box);
    document.body.appendChild(ov);
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    b.focus();
  }

  function renderDownloads() {
    const box = document.getElementById('zn-downloads');
    const list = meta.downloads || [];
    const key = list.join('\n');
    if (box.dataset.key === key) return;
    box.dataset.key = key;
    box.textContent = '';
    box.hidden = list.length === 0;
    if (!list.length) return;
    box.appendChild(document.createTextNode('Archivos: '));
    for (const name of list) {
      const a = el('a');
      a.href = '/api/download?name=' + encodeURIComponent(name) + '&t=' + encodeURIComponent(token);
      a.textContent = name;
      a.download = name;
      a.style.marginRight = '8px';
      box.appendChild(a);
    }
  }

  // ---- Reports: preview, download, print and progress (webhost/report_preview.h) ---------
  const PREVIEW_DPI = [48, 72, 96, 120, 144, 192];
  // The preview dialog: the prepared pages as images with next / previous and zoom, print, and
  // the report as PDF, RTF or XLSX. Returns the control to focus.
  function renderPreview(d, box, body, buttons, answer, button) {
    box.classList.add('zn-preview');
    body.classList.add('zn-preview-body');
    const pages = d.pages || 0;
    let page = 0;
    let zoom = PREVIEW_DPI.indexOf(96);
    const q = (extra) => '?preview=' + d.preview + extra + '&t=' + encodeURIComponent(token);
    const bar = div('zn-preview-bar');
    const tool = (text, title, fn) => {
      const b = el('button', 'zn-button');
      b.type = 'button'; b.textContent = text; b.title = title;
      b.addEventListener('click', fn);
      bar.appendChild(b);
      return b;
    };
    const prev = tool('◀ Anterior', 'Página anterior', () => { if (page > 0) { page--; show(); } });
    const next = tool('Siguiente ▶', 'Página siguiente', () => { if (page < pages - 1) { page++; show(); } });
    const out = tool('−', 'Alejar', () => { if (zoom > 0) { zoom--; show(); } });
    const inn = tool('+', 'Acercar', () => { if (zoom < PREVIEW_DPI.length - 1) { zoom++; show(); } });
    out.classList.add('zn-preview-zoom-out'); inn.classList.add('zn-preview-zoom-in');
    const info = el('span', 'zn-preview-info');
    bar.appendChild(info);
    const status = el('span', 'zn-preview-status');
    const print = tool('Imprimir', 'Imprimir en la impresora predeterminada', async () => {
      print.disabled = true;
      status.textContent = 'Imprimiendo…';
      try {
        const r = await api('/api/preview/print' + q(''), { method: 'POST', headers: { 'Content-Length': '0' } });
        const j = await r.json();
        status.textContent = j.error ? 'No se pudo imprimir: ' + j.error : 'Enviado a la impresora';
      } catch (e) {
        status.textContent = 'No se pudo imprimir';
      }
      print.disabled = false;
    });
    print.classList.add('zn-preview-print');
    for (const [format, label] of [['pdf', 'PDF'], ['rtf', 'RTF'], ['xlsx', 'XLSX']]) {
      const a = el('a', 'zn-button zn-preview-download');
      a.href = '/api/preview/export' + q('&format=' + format);
      a.download = '';
      a.textContent = label;
      a.title = 'Descargar como ' + label;
      a.dataset.format = format;
      bar.appendChild(a);
    }
    bar.appendChild(status);
    const view = div('zn-preview-view');
    const img = el('img', 'zn-preview-page');
    img.alt = 'Página del reporte';
    view.appendChild(img);
    body.append(bar, view);
    function show() {
      const dpi = PREVIEW_DPI[zoom];
      info.textContent = pages ? 'Página ' + (page + 1) + ' de ' + pages + ' · ' + Math.round(dpi / 96 * 100) + ' %'
                               : 'El reporte no tiene páginas';
      prev.disabled = page <= 0;
      next.disabled = page >= pages - 1;
      out.disabled = zoom <= 0;
      inn.disabled = zoom >= PREVIEW_DPI.length - 1;
      if (pages) img.src = '/api/preview/page' + q('&page=' + page + '&dpi=' + dpi);
      img.dataset.page = String(page);
      img.dataset.dpi = String(dpi);
    }
    box.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowRight' || e.key === 'PageDown') { next.click(); e.preventDefault(); }
      else if (e.key === 'ArrowLeft' || e.key === 'PageUp') { prev.click(); e.preventDefault(); }
      else if (e.key === 'Escape') { answer({ cancel: true }); e.preventDefault(); }
    });
    show();
    return button('Cerrar', () => answer({ cancel: true }));
  }

  // While a report is prepared: how far it got, and a button that cancels it.
  let reportShown = 0;
  function renderReportProgress() {
    const p = meta.report;
    let box = document.getElementById('zn-report-progress');
    if (!p) {
      if (box) box.remove();
      if (reportShown) { clearTimeout(reportShown); reportShown = 0; }
      return;
    }
    if (!box) {
      box = div('zn-report-progress');
      box.id = 'zn-report-progress';
      box.setAttribute('role', 'status');
      const text = el('span', 'zn-report-text');
      const bar = el('progress');
      const cancel = el('button', 'zn-button');
      cancel.type = 'button';
      cancel.textContent = 'Cancelar';
      cancel.addEventListener('click', () => {
        cancel.disabled = true;
        api('/api/report/cancel', { method: 'POST', headers: { 'Content-Length': '0' } }).catch(() => {});
      });
      box.append(text, bar, cancel);
      box.hidden = true;
      document.body.appendChild(box);
      // Short reports come and go without showing it.
      reportShown = setTimeout(() => { reportShown = 0; const b = document.getElementById('zn-report-progress'); if (b) b.hidden = false; }, 300);
    }
    box.querySelector('.zn-report-text').textContent =
      (p.caption || 'Reporte') + ': ' + p.done + ' de ' + p.total + ' registros';
    const bar = box.querySelector('progress');
    bar.max = p.total || 1;
    bar.value = p.done || 0;
  }

  // The host decides where the focus is: after every event has been handled, the page
  // follows it (a refused exit keeps the focus in the edit, as on the desktop).
  function syncFocus() {
    if ((meta.dialogs || []).length) return;
    if (acked() < seq) return;
    const v = views.get(meta.focus);
    if (!v) return;
    const target = v.focusEl || v.el;
    if (document.activeElement === target || !document.contains(target)) return;
    if (v.editing) return;
    const active = document.activeElement;
    if (active && active.closest && active.closest('.zn-grid') && active.tagName !== 'DIV') return;  // a cell editor
    programmaticFocus = true;
    target.focus({ preventScroll: true });
    programmaticFocus = false;
  }

  let busyTimer = 0;
  function busyCheck() {
    const waiting = acked() < seq && !(meta.dialogs || []).length && (meta.roots || []).length < 2;
    const busy = waiting || meta.busy || meta.status === 'loading';
    const ind = document.getElementById('zn-busy');
    if (!busy) {
      if (busyTimer) { clearTimeout(busyTimer); busyTimer = 0; }
      ind.hidden = true;
      return;
    }
    if (!busyTimer && ind.hidden) {
      busyTimer = setTimeout(() => {
        busyTimer = 0;
        const still = (acked() < seq && !(meta.dialogs || []).length) || meta.busy || meta.status === 'loading';
        ind.hidden = !still;
      }, 400);
    }
  }

  let resizeTimer = 0;
  function sendSize() {
    send({ type: 'resize', w: Math.round(window.innerWidth), h: Math.round(window.innerHeight) });
  }
  window.addEventListener('resize', () => {
    if (resizeTimer) clearTimeout(resizeTimer);
    resizeTimer = setTimeout(sendSize, 200);
  });
  // Escape on a control without keys of its own (a button) goes to the form that has the
  // focus on the host, as the desktop's Cancel button hears it.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.defaultPrevented || (meta.dialogs || []).length) return;
    const t = e.target;
    if (t && t.matches && t.matches('input, select, textarea, .zn-grid-view')) return;
    if (meta.focus) { e.preventDefault(); send({ type: 'key', id: meta.focus, key: 'Escape' }); }
  });
  document.addEventListener('click', (e) => {
    for (const m of document.querySelectorAll('.zn-menu.zn-open'))
      if (!m.contains(e.target)) m.classList.remove('zn-open');
  });

  // For tests and benchmarks: the host's view of the page, the event sender and a hook called
  // after each state applied.
  window.znPage = { nodes, views, send, onState: null, get meta() { return meta; },
                    get seq() { return seq; }, get acked() { return acked(); } };
  // A duplicated tab starts with a copy of the first one's name: the first answers, and the copy
  // takes a name of its own.
  try {
    const tabs = new BroadcastChannel('zn-tabs');
    tabs.onmessage = (m) => {
      const d = m.data || {};
      if (d.hello === tabId && d.page !== pageId) tabs.postMessage({ taken: tabId, page: d.page });
      else if (d.taken === tabId && d.page === pageId) {
        tabId = randomName();
        try { sessionStorage.setItem('zn-tab', tabId); } catch (e) { /* the name stays this page's */ }
        enqueue({ type: 'attach' });
        renderElsewhere();
      }
    };
    tabs.postMessage({ hello: tabId, page: pageId });
  } catch (e) { /* no channel: a duplicated tab shares the first one's name */ }
  enqueue({ type: 'attach' });
  sendSize();
  poll();
})();
