// Browser test of the reports and the attachment dialog: previews the standard report (its
// pages as images, next / previous and zoom) and downloads it as PDF, RTF and XLSX; then adds,
// lists, downloads and deletes an attachment of an incapacity against a real FTP server on
// loopback (pyftpdlib).
//
//   node tests/webhost/reports_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser, no playwright-core or no pyftpdlib.
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startHost, findChromium, launchBrowser, arg } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const work = path.resolve(arg('--work', '/tmp/znmincap-reports-test'));
const library = arg('--library') && path.resolve(arg('--library'));

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (e) {
  console.log('SKIP: playwright-core is not installed (npm install)');
  process.exit(77);
}
const browserPath = findChromium();
if (!browserPath) {
  console.log('SKIP: no Chromium (install chromium or set ZN_CHROMIUM)');
  process.exit(77);
}
try {
  execFileSync('/usr/bin/python3', ['-c', 'import pyftpdlib'], { stdio: 'ignore' });
} catch (e) {
  console.log('SKIP: python3-pyftpdlib is not installed');
  process.exit(77);
}
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const check = (cond, what) => { if (!cond) throw new Error('check failed: ' + what); };
const step = (name) => console.log('-- ' + name);

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

// pyftpdlib on 127.0.0.1 with one user who may write; resolves once it greets.
async function startFtp(root) {
  const user = 'adjuntos', password = crypto.randomBytes(8).toString('hex');
  for (let attempt = 0; attempt < 5; attempt++) {
    const port = await freePort();
    const child = spawn('/usr/bin/python3', ['-m', 'pyftpdlib', '-i', '127.0.0.1', '-p', String(port), '-w',
                                             '-d', root, '-u', user, '-P', password], { stdio: 'ignore' });
    for (let i = 0; i < 50; i++) {
      const greeted = await new Promise((resolve) => {
        const c = net.connect(port, '127.0.0.1');
        c.once('data', (d) => { c.destroy(); resolve(d.toString().startsWith('220')); });
        c.once('error', () => resolve(false));
      });
      if (greeted) return { port, user, password, stop: () => child.kill('SIGTERM') };
      if (child.exitCode !== null) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    child.kill('SIGKILL');
  }
  throw new Error('the FTP server did not start');
}

// The stored form of a file-server password under `keyHex` (platform/host/encripta.h).
function encripta(plain, keyHex) {
  const nonce = crypto.randomBytes(12);
  const c = crypto.createCipheriv('aes-256-gcm', Buffer.from(keyHex, 'hex'), nonce);
  const body = Buffer.concat([c.update(plain, 'utf8'), c.final()]);
  return 'v1:' + Buffer.concat([nonce, body, c.getAuthTag()]).toString('base64');
}

let host, browser, ftp, failed = false;
try {
  const ftpRoot = path.join(work, 'ftp');
  fs.mkdirSync(path.join(ftpRoot, 'adjuntos', 'nm'), { recursive: true });
  ftp = await startFtp(ftpRoot);
  const key = crypto.randomBytes(32).toString('hex');

  step('start the host on a fresh demo database');
  const db = path.join(work, 'demo.db');
  const args = ['--db', db, '--port', '0'].concat(library ? ['--library', library] : []);
  host = await startHost(hostPath, args, work, { ZN_FILESERVER_KEY: key });
  // The company's attachments go to the FTP server.
  execFileSync('sqlite3', [db, "UPDATE GN_PAZOL SET USA_RFTP = 'S', FTP_HOST = '127.0.0.1', FTP_PUER = " + ftp.port +
    ", FTP_USUA = '" + ftp.user + "', FTP_PASS = '" + encripta(ftp.password, key) + "', FTP_RUTA = 'adjuntos/nm' WHERE COD_EMPR = 1"]);

  browser = await launchBrowser(chromium, browserPath);
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.base + '/?t=' + host.token);
  const handled = () => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  await page.waitForFunction(() => {
    const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
    return td && td.textContent !== '';
  }, null, { timeout: 30000 });

  step('ask for the standard report: its type first');
  await page.locator('[data-name="spbPreview"]').click();
  const tipo = page.locator('[data-name="RgpTipoReporte"]');
  await tipo.waitFor();
  await tipo.locator('label', { hasText: 'Reporte Estándar' }).locator('input').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'RgpTipoReporte').ix === 0);
  await page.locator('[data-name="BtnAceptar"]').click();

  step('see its preview: pages as images, zoom');
  const preview = page.locator('.zn-dialog[data-type="preview"]');
  await preview.waitFor({ timeout: 30000 });
  const img = preview.locator('img.zn-preview-page');
  const loaded = () => page.waitForFunction(() => {
    const i = document.querySelector('img.zn-preview-page');
    return i && i.complete && i.naturalWidth > 0 && i.src.includes('dpi=' + i.dataset.dpi);
  });
  await loaded();
  const width96 = await img.evaluate((i) => i.naturalWidth);
  check(width96 > 900 && width96 < 1200, 'a landscape letter page at 96 dpi (' + width96 + ' px)');
  check(/Página 1 de 1/.test(await preview.locator('.zn-preview-info').textContent()), 'one page');
  check(await preview.locator('button', { hasText: 'Siguiente' }).isDisabled(), 'no next page');
  await preview.locator('.zn-preview-zoom-in').click();
  await page.waitForFunction(() => document.querySelector('img.zn-preview-page').dataset.dpi === '120');
  await loaded();
  check((await img.evaluate((i) => i.naturalWidth)) > width96, 'zooming in renders a larger page');
  await page.screenshot({ path: path.join(work, 'preview.png') });

  step('download it as PDF, RTF and XLSX');
  const download = async (format) => {
    const [d] = await Promise.all([page.waitForEvent('download'),
                                   preview.locator('a[data-format="' + format + '"]').click()]);
    const file = path.join(work, 'reporte.' + format);
    await d.saveAs(file);
    return file;
  };
  const pdf = await download('pdf');
  const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  check(text.includes('Reporte de Incapacidades x Empleado'), "the PDF holds the report's title");
  check((text.match(/Total Empleado:/g) || []).length >= 2, 'the PDF holds one total per employee');
  check(/Número de Registros de Detalle:\s+\d+/.test(text), 'the PDF holds the count line');
  check(fs.readFileSync(await download('rtf'), 'latin1').startsWith('{\\rtf'), 'an RTF document');
  check(fs.readFileSync(await download('xlsx')).subarray(0, 2).toString() === 'PK', 'an XLSX workbook');
  await preview.locator('.zn-dialog-buttons button', { hasText: 'Cerrar' }).click();
  await preview.waitFor({ state: 'detached' });
  await handled();

  step('open the attachments of the first incapacity: none yet');
  await page.locator('[data-name="DBGFrm"] tbody tr[data-row="0"]').click();
  await handled();
  await page.locator('[data-name="AdjButton1"]').click();
  const archivos = page.locator('[data-name="DBGArchivos"]');
  await archivos.waitFor({ timeout: 20000 });
  // The dialog is modal: the click's event waits in it until it closes.
  await page.waitForFunction(() => [...window.znPage.nodes.values()].some((n) => n.n === 'BtnArchivo'));
  const rowsOf = () => page.evaluate(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGArchivos').rc || 0);
  check((await rowsOf()) === 0, 'the incapacity has no attachments');
  check(await page.locator('[data-name="BtnArchivo"]').isDisabled(), 'nothing to open yet');

  step('upload one from the computer');
  const local = path.join(work, 'certificado médico.pdf');
  fs.writeFileSync(local, '%PDF-1.4 certificado de incapacidad\n');
  await page.locator('[data-name="BtnAgregar"]').click();
  const open = page.locator('.zn-dialog[data-type="open"]');
  await open.waitFor();
  await open.locator('input[type="file"]').setInputFiles(local);
  await open.locator('button', { hasText: 'Abrir' }).click();
  await page.waitForFunction(() => ([...window.znPage.nodes.values()].find((n) => n.n === 'DBGArchivos').rc || 0) === 1,
                             null, { timeout: 20000 });
  await page.waitForFunction(() => document.querySelector('[data-name="DBGArchivos"] tbody td') &&
                                   document.querySelector('[data-name="DBGArchivos"] tbody').textContent.includes('certificado médico.pdf'));
  const stored = path.join(ftpRoot, 'adjuntos', 'nm', '1001_ZNMINCAP_1.pdf');
  check(fs.existsSync(stored), 'the file reached the FTP server under its code');
  check(fs.readFileSync(stored, 'utf8') === fs.readFileSync(local, 'utf8'), 'with its content');
  check(!(await page.locator('[data-name="BtnArchivo"]').isDisabled()), 'the attachment can be opened');

  step('download it again');
  await page.locator('[data-name="BtnArchivo"]').click();
  const save = page.locator('.zn-dialog[data-type="save"]');
  await save.waitFor();
  check((await save.locator('input').inputValue()) === 'certificado médico.pdf', 'the name it was given');
  await save.locator('button', { hasText: 'Guardar' }).click();
  const link = page.locator('#zn-downloads a', { hasText: 'certificado médico.pdf' });
  await link.waitFor({ timeout: 20000 });
  const [got] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const back = path.join(work, 'bajado.pdf');
  await got.saveAs(back);
  check(fs.readFileSync(back, 'utf8') === fs.readFileSync(local, 'utf8'), 'the copy holds the stored file');

  step('delete it');
  await page.locator('[data-name="BtnEliminar"]').click();
  const question = page.locator('.zn-dialog[data-type="message"]');
  await question.waitFor();
  check((await question.locator('.zn-dialog-text').textContent()).includes('certificado médico.pdf'), 'the question names the file');
  await question.locator('button', { hasText: 'Sí' }).click();
  await page.waitForFunction(() => ([...window.znPage.nodes.values()].find((n) => n.n === 'DBGArchivos').rc || 0) === 0,
                             null, { timeout: 20000 });
  for (let i = 0; i < 50 && fs.existsSync(stored); i++) await new Promise((r) => setTimeout(r, 100));
  check(!fs.existsSync(stored), 'the file is gone from the FTP server');
  check(await page.locator('[data-name="BtnArchivo"]').isDisabled(), 'nothing left to open');
  await page.locator('[data-name="BtnCerrar"]').click();
  await archivos.waitFor({ state: 'detached' });
  await handled();

  check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  await page.close();
  const code = await host.stop();
  host = null;
  check(code === 0, 'the host ends cleanly (exit ' + code + ')');
  console.log('OK');
} catch (e) {
  failed = true;
  console.error(e && e.stack ? e.stack : e);
  if (host) console.error(host.output());
} finally {
  if (browser) await browser.close().catch(() => {});
  if (host) await host.stop().catch(() => {});
  if (ftp) ftp.stop();
}
process.exit(failed ? 1 : 0);
