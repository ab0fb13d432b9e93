// Browser test of the page as a person uses it: the formats of the process in the grid, the
// edits and the date dialog; Spanish messages; the main screen at two window sizes (the grid
// fills the height, the page never scrolls); the accelerator of a caption and the picker
// buttons' tooltips; Escape in an edit; a second tab of the same host.
//
//   node tests/webhost/page_use_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser or no playwright-core is available.
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, arg, check, step, prepareBrowserTest } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const { chromium, browserPath, work, artifacts } = await prepareBrowserTest('/tmp/znmincap-page-use-test');
let host, browser, failed = false;
try {
  host = await startHost(hostPath, ['--db', path.join(work, 'demo.db'), '--port', '0'], work);
  browser = await launchBrowser(chromium, browserPath);
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.base + '/?t=' + host.token);
  const gridRows = '[data-name="DBGFrm"] tbody tr[data-row]';
  await page.waitForFunction((sel) => {
    const td = document.querySelector(sel + ' td');
    return td && td.textContent !== '';
  }, gridRows, { timeout: 30000 });

  const node = (p, name) => p.evaluate((n) => [...window.znPage.nodes.values()].find((x) => x.n === n), name);
  const state = async (p = page) => (await node(p, 'DBGFrm')).ds;
  // Every event handled, or a dialog waiting for the person.
  const settled = (p = page) => p.waitForFunction(
    () => window.znPage.acked >= window.znPage.seq || window.znPage.meta.dialogs.length > 0, null, { timeout: 20000 });
  const editText = (name) => page.locator('[data-name="' + name + '"]').inputValue();
  // The text of the one message box on the page, after closing it with its first button.
  const takeMessage = async () => {
    const box = page.locator('.zn-dialog[data-type="message"]');
    await box.waitFor({ timeout: 10000 });
    const text = (await box.locator('.zn-dialog-text').textContent()) || '';
    await box.locator('button').first().click();
    await box.waitFor({ state: 'detached', timeout: 10000 });
    await settled();
    return text;
  };
  // The texts of a grid column of the rows painted (without the cell's button).
  const columnTexts = (field) => page.evaluate(({ f, sel }) => {
    const g = [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm');
    const col = g.cols.findIndex((c) => c.f.toLowerCase() === f.toLowerCase());
    return [...document.querySelectorAll(sel + ' td[data-col="' + col + '"]')]
      .map((td) => td.firstChild && td.firstChild.nodeType === 3 ? td.firstChild.textContent : td.textContent);
  }, { f: field, sel: gridRows });

  step('formats: money with thousands point and decimal comma, dates dd/mm/yyyy');
  const fmt = (await page.evaluate(() => window.znPage.meta.fmt)) || {};
  check(fmt.date === 'dd/MM/yyyy' && fmt.dec === ',' && fmt.thou === '.', 'the process format: ' + JSON.stringify(fmt));
  const money = (await columnTexts('bas_liqu')).filter((t) => t);
  check(money.length > 0 && money.every((t) => /^\$\d{1,3}(\.\d{3})*,\d{2}$/.test(t)), 'money cells: ' + money.join(' '));
  const dates = (await columnTexts('fec_desd')).filter((t) => t);
  check(dates.length > 0 && dates.every((t) => /^\d{2}\/\d{2}\/\d{4}$/.test(t)), 'date cells: ' + dates.join(' '));
  check((await page.locator('[data-name="DBEbas_liqu"]').inputValue()) === money[0], 'the edit shows the grid text');

  step('captions: the query button in Spanish, the accelerator underlined, no internal names as tooltips');
  check((await page.locator('[data-name="DBQbe1"]').textContent()) === 'Consultar', 'the query button says Consultar');
  const legend = page.locator('[data-name="gbxNumDias"] > legend');
  check((await legend.textContent()).trim() === 'Duración', 'the group caption shows no "&": ' + (await legend.textContent()));
  check((await legend.locator('u').textContent()) === 'D', 'its accelerator is underlined');
  const namedTips = await page.evaluate(() => [...document.querySelectorAll('button[data-name]')]
    .filter((b) => b.title && b.title === b.dataset.name).map((b) => b.dataset.name));
  check(namedTips.length === 0, 'no button shows its internal name: ' + namedTips.join(', '));
  check((await page.locator('[data-name="spbPreview"]').getAttribute('title')) === 'Vista preliminar', 'a hint given shows');

  step('grid columns: sized from their fields, the titles fit, DES_CASI 200 px');
  const grid = await node(page, 'DBGFrm');
  const width = (f) => grid.cols.find((c) => c.f === f).w;
  check(width('DES_CASI') === 200, 'DES_CASI is 200 px wide: ' + width('DES_CASI'));
  check(width('DtfNomEmpl') > width('nro_cont') && width('nro_cont') > width('num_dias'),
        'wider fields give wider columns: ' + [width('DtfNomEmpl'), width('nro_cont'), width('num_dias')].join(' '));
  const cutTitles = await page.evaluate(() => [...document.querySelectorAll('[data-name="DBGFrm"] thead th')]
    .slice(0, 25).filter((th) => th.scrollWidth > th.clientWidth + 1).map((th) => th.textContent));
  check(cutTitles.length === 0, 'no title is cut: ' + cutTitles.join(', '));
  const cutValues = await page.evaluate(() => [...document.querySelectorAll('[data-name="DBGFrm"] tbody tr[data-row]:not(.zn-current) td')]
    .filter((td) => td.scrollWidth > td.clientWidth + 1).map((td) => td.textContent));
  check(cutValues.length === 0, 'no value is cut: ' + cutValues.join(', '));

  step('layout at two window sizes: the grid fills the height, one scrolling box at a time');
  const layout = () => page.evaluate(() => {
    const box = (n) => document.querySelector('[data-name="' + n + '"]').getBoundingClientRect();
    const view = document.querySelector('[data-name="DBGFrm"] .zn-grid-view').getBoundingClientRect();
    return { pageScroll: document.scrollingElement.scrollHeight - innerHeight, view: view.height,
             formBottom: box('ScBFrm').bottom, toolbar: box('PnlBotones').top, inner: innerHeight };
  });
  const tall = await layout();
  await page.setViewportSize({ width: 1400, height: 650 });
  await page.waitForFunction((h) => document.querySelector('[data-name="DBGFrm"] .zn-grid-view').getBoundingClientRect().height < h - 100,
                             tall.view, { timeout: 10000 });
  const short = await layout();
  for (const [name, l] of [['900 px', tall], ['650 px', short]]) {
    check(l.pageScroll <= 0, 'the page does not scroll at ' + name + ' (' + l.pageScroll + ' px more)');
    check(l.formBottom <= l.inner + 1, 'the record box ends inside the window at ' + name);
  }
  check(Math.abs((tall.view - short.view) - 250) <= 4, 'the grid takes the height the window gains: ' + tall.view + ' / ' + short.view);
  await page.mouse.move(700, 800 - 300);
  await page.mouse.wheel(0, 2000);
  await page.evaluate(() => window.scrollTo(0, 5000));
  check((await layout()).toolbar === short.toolbar, 'the toolbar never scrolls away');
  await page.screenshot({ path: path.join(artifacts, 'page-use-650.png') });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.waitForFunction((h) => Math.abs(document.querySelector('[data-name="DBGFrm"] .zn-grid-view').getBoundingClientRect().height - h) < 2,
                             tall.view, { timeout: 10000 });
  check(await page.evaluate(() => document.querySelectorAll('[data-name="DBGFrm"] tbody tr[data-row]').length) >= 7,
        'the taller grid paints every row');

  step('messages in Spanish: an invalid date and an invalid number');
  const startDate = await editText('DBEfec_desd');
  await page.locator('[data-name="DBEfec_desd"]').click();
  await page.locator('[data-name="DBEfec_desd"]').fill('abc');
  await page.keyboard.press('Tab');
  check((await takeMessage()) === "'abc' no es una fecha válida", 'the invalid date is refused in Spanish');
  await settled();

  step('Escape in an edit: the first undoes the text, the second cancels the edit');
  await page.locator('[data-name="DBEfec_desd"]').press('Escape');
  await page.waitForFunction((t) => document.querySelector('[data-name="DBEfec_desd"]').value === t, startDate, { timeout: 10000 });
  check((await state()) === 'edit', 'the record is still being edited after the first Escape');
  await page.locator('[data-name="DBEfec_desd"]').press('Escape');
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });

  await page.locator('[data-name="DBEnum_dias"]').click();
  await page.locator('[data-name="DBEnum_dias"]').fill('abc');
  await page.keyboard.press('Tab');
  check((await takeMessage()) === "'abc' no es un número válido", 'the invalid number is refused in Spanish');
  await page.locator('[data-name="DBEnum_dias"]').press('Escape');
  await page.locator('[data-name="DBEnum_dias"]').press('Escape');
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });

  step('typing money in the displayed form');
  const gridEl = page.locator('[data-name="DBGFrm"]');
  const moneyCol = grid.cols.findIndex((c) => c.f === 'bas_liqu');
  const cell = gridEl.locator('tbody tr[data-row="0"] td[data-col="' + moneyCol + '"]');
  await cell.scrollIntoViewIfNeeded();
  await cell.click();
  await settled();
  await cell.click();  // the second click on the row edits the cell
  const cellInput = gridEl.locator('td input');
  await cellInput.waitFor({ timeout: 5000 });
  await cellInput.fill('1.000.000,50');
  await cellInput.press('Enter');
  await settled();
  await page.waitForFunction(() => document.querySelector('[data-name="DBEbas_liqu"]').value === '$1.000.000,50', null, { timeout: 10000 });
  await page.locator('[data-nav="cancel"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });

  step('the date dialog shows and reads dd/mm/yyyy');
  await page.locator('[data-nav="edit"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'edit', null, { timeout: 10000 });
  await page.locator('[data-name="ZsFecha1"]').click();
  const dateBox = page.locator('.zn-dialog[data-type="date"]');
  await dateBox.waitFor({ timeout: 10000 });
  const dateInput = dateBox.locator('input');
  check((await dateInput.inputValue()) === startDate, 'the dialog starts at the field date as dd/mm/yyyy: ' + (await dateInput.inputValue()));
  await dateInput.fill('31/02/2025');
  await dateBox.locator('button', { hasText: 'Aceptar' }).click();
  check((await dateBox.locator('.zn-dialog-error').textContent()) === "'31/02/2025' no es una fecha válida",
        'an impossible date is refused in Spanish');
  // A start within the record's own dates (3 to 5 February): a later one is refused by the date
  // rules, as it would end before it starts.
  await dateInput.fill('04/02/2025');
  await dateBox.locator('button', { hasText: 'Aceptar' }).click();
  await dateBox.waitFor({ state: 'detached', timeout: 10000 });
  await settled();
  await page.waitForFunction(() => document.querySelector('[data-name="DBEfec_desd"]').value === '04/02/2025', null, { timeout: 10000 });
  await page.locator('[data-nav="cancel"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });

  step('a required field left empty: the message is Spanish');
  await page.locator('[data-nav="insert"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'insert', null, { timeout: 10000 });
  // The save rules ask for the incapacity's number first; the field check comes after them.
  await page.locator('[data-name="DBEnum_reso"]').click();
  await page.locator('[data-name="DBEnum_reso"]').fill('T-0009');
  await page.keyboard.press('Tab');
  await settled();
  await page.locator('[data-nav="post"]').click();
  await settled();
  const required = await takeMessage();
  check(/^El campo '.+' debe tener un valor$/.test(required), 'the required field message: ' + required);
  console.log('   ' + required);

  step('Escape during an insert: the first undoes the text, the second cancels the insert');
  check((await state()) === 'insert', 'the record is still being inserted');
  const days = page.locator('[data-name="DBEobs_erva"]');
  const before = await days.inputValue();
  await days.click();
  await days.fill('texto que se deshace');
  await settled();
  await days.press('Escape');
  await page.waitForFunction((t) => document.querySelector('[data-name="DBEobs_erva"]').value === t, before, { timeout: 10000 });
  check((await state()) === 'insert', 'the first Escape keeps the insert');
  await days.press('Escape');
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });

  step('Escape in the grid cancels the insert too');
  await page.locator('[data-nav="insert"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'insert', null, { timeout: 10000 });
  await page.locator('[data-name="DBGFrm"] .zn-grid-view').focus();
  await settled();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });

  step('a second tab: told the screen is open elsewhere; it cannot touch the first one\'s edit; it may take over');
  await page.locator('[data-nav="edit"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'edit', null, { timeout: 10000 });
  const second = await context.newPage();
  second.on('pageerror', (e) => errors.push('second tab: ' + e.message));
  await second.goto(host.base + '/?t=' + host.token);
  const elsewhere = second.locator('#zn-elsewhere');
  await elsewhere.waitFor({ timeout: 20000 });
  check(/abierta en otra pestaña/.test(await elsewhere.textContent()), 'the second tab says the screen is open elsewhere');
  check((await page.locator('#zn-elsewhere').count()) === 0, 'the first tab keeps the screen');
  // Its Cancel, were it pressed past the notice, does nothing to the first tab's edit.
  await second.evaluate(() => {
    const nav = [...window.znPage.nodes.values()].find((n) => n.n === 'ZNvgdrFrm');
    window.znPage.send({ type: 'nav', id: nav.id, button: 'cancel' });
  });
  await settled(second);
  check((await state()) === 'edit', "the second tab's Cancel leaves the first tab's edit alone");
  await elsewhere.locator('button', { hasText: 'Usar aquí' }).click();
  await elsewhere.waitFor({ state: 'detached', timeout: 10000 });
  await page.locator('#zn-elsewhere').waitFor({ timeout: 10000 });
  await second.locator('[data-nav="cancel"]').click();
  await second.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse', null, { timeout: 10000 });
  await second.close();
  await page.reload();
  await page.waitForFunction(() => window.znPage.meta.roots.length > 0 && window.znPage.acked >= window.znPage.seq, null, { timeout: 20000 });
  check((await page.locator('#zn-elsewhere').count()) === 1, 'the first tab, reloaded, still sees the screen held elsewhere');
  await page.locator('#zn-elsewhere button').click();
  await page.locator('#zn-elsewhere').waitFor({ state: 'detached', timeout: 10000 });
  // A duplicated tab starts with a copy of the first one's name: it is told all the same.
  const firstTab = await page.evaluate(() => sessionStorage.getItem('zn-tab'));
  const copy = await context.newPage();
  copy.on('pageerror', (e) => errors.push('copied tab: ' + e.message));
  await copy.addInitScript((t) => { if (!sessionStorage.getItem('zn-tab')) sessionStorage.setItem('zn-tab', t); }, firstTab);
  await copy.goto(host.base + '/?t=' + host.token);
  await copy.locator('#zn-elsewhere').waitFor({ timeout: 20000 });
  check((await copy.evaluate(() => sessionStorage.getItem('zn-tab'))) !== firstTab, 'the copy takes a name of its own');
  await settled(copy);
  check((await page.locator('#zn-elsewhere').count()) === 0, 'the first tab keeps the screen');
  await copy.close();

  check(errors.length === 0, 'no script errors in the page: ' + errors.join('; '));
  await browser.close();
  browser = null;
  check((await host.stop()) === 0, 'the host ends cleanly');
  host = null;
  console.log('PASS');
} catch (e) {
  failed = true;
  console.error('FAIL: ' + (e && e.stack ? e.stack : e));
  console.error('host output:\n' + (host ? host.output() : ''));
} finally {
  if (browser) await browser.close().catch(() => {});
  if (host) await host.stop().catch(() => {});
}
process.exit(failed ? 1 : 0);
