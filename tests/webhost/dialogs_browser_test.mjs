// Browser test of the web host's dialogs, on a stand-in module (sample_module.cpp): saving a
// file and taking it as a download, opening a file by uploading it, choosing a date, a modal
// form with a grid, and the progress indicator of a long action.
//
//   node tests/webhost/dialogs_browser_test.mjs --host znmincap --library libsample.so --work DIR
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, requireBrowser, arg } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const library = path.resolve(arg('--library'));
const work = path.resolve(arg('--work', '/tmp/znmincap-dialogs-test'));

const { chromium, browserPath } = await requireBrowser();
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const check = (cond, what) => { if (!cond) throw new Error('check failed: ' + what); };
const step = (name) => console.log('-- ' + name);
let host, browser, failed = false;
try {
  host = await startHost(hostPath, ['--db', path.join(work, 'demo.db'), '--port', '0', '--library', library], work);
  browser = await launchBrowser(chromium, browserPath);
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.base + '/?t=' + host.token);
  const result = page.locator('[data-name="LblResultado"]');
  const idle = () => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  await page.locator('[data-name="BtnGuardar"]').waitFor();

  step('save a file and take it as a download');
  await page.locator('[data-name="BtnGuardar"]').click();
  const save = page.locator('.zn-dialog[data-type="save"]');
  await save.waitFor();
  check((await save.locator('input').inputValue()) === 'informe.txt', 'the proposed name');
  await save.locator('input').fill('../../etc/informe');
  await save.locator('button', { hasText: 'Guardar' }).click();
  await page.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === 'guardado');
  const link = page.locator('#zn-downloads a');
  await link.waitFor();
  check((await link.textContent()) === 'informe.txt', 'the file keeps its name, without folders: ' + await link.textContent());
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const saved = path.join(work, 'bajado.txt');
  await download.saveAs(saved);
  check(fs.readFileSync(saved, 'utf8') === 'contenido del informe', 'the download holds what the module wrote');
  const other = await fetch(host.base + '/api/download?name=' + encodeURIComponent('../demo.db'), { headers: { 'X-ZN-Token': host.token } });
  check(other.status === 404, 'only offered files can be downloaded');

  step('open a file by uploading it');
  const upload = path.join(work, 'subir.txt');
  fs.writeFileSync(upload, 'datos subidos');
  await page.locator('[data-name="BtnAbrir"]').click();
  const open = page.locator('.zn-dialog[data-type="open"]');
  await open.waitFor();
  await open.locator('input[type=file]').setInputFiles(upload);
  await open.locator('button', { hasText: 'Abrir' }).click();
  await page.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === 'leído: datos subidos');

  step('choose a date');
  await page.locator('[data-name="BtnFecha"]').click();
  const date = page.locator('.zn-dialog[data-type="date"]');
  await date.waitFor();
  check((await date.locator('.zn-title').textContent()) === 'Fecha de corte', 'the dialog carries its caption');
  check((await date.locator('input').inputValue()) === '15/01/2024', 'the dialog starts at the given date, as dd/mm/yyyy');
  await date.locator('input').fill('31/03/2024');
  await date.locator('button', { hasText: 'Aceptar' }).click();
  await page.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === '2024-03-31');

  step('a modal form with a grid');
  await page.locator('[data-name="BtnDialogo"]').click();
  const modal = page.locator('.zn-modal-form[data-name="FrmBuscar"]');
  await modal.waitFor();
  const rows = modal.locator('[data-name="DBGrid1"] tbody tr[data-row]');
  await page.waitForFunction(() => {
    const td = document.querySelector('[data-name="DBGrid1"] tbody tr[data-row="2"] td');
    return td && td.textContent === '3';
  });
  check((await rows.count()) >= 3, 'the grid shows its rows');
  await modal.locator('[data-name="DBGrid1"] tbody tr[data-row="2"] td').first().dblclick();
  await modal.waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === 'elegido 3');
  await page.locator('[data-name="BtnDialogo"]').click();
  await modal.waitFor();
  await page.keyboard.press('Escape');
  await modal.waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === 'cancelado');

  step('a long action shows the progress indicator');
  await page.locator('[data-name="BtnLargo"]').click();
  await page.locator('#zn-busy:not([hidden])').waitFor({ timeout: 1400 });
  await page.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === 'listo');
  await idle();
  await page.locator('#zn-busy[hidden]').waitFor({ state: 'attached' });

  check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  await browser.close();
  browser = null;
  check((await host.stop()) === 0, 'the host ends cleanly');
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
