// Browser test of the host under a hurried person and a wrong login: a double click on Delete
// asks once and deletes one record, six clicks on a date button open one date dialog, the form
// below an open dialog is inactive, and a refused login ends the host before it listens.
//
//   node tests/webhost/hostile_browser_test.mjs --host znmincap --library libsample.so --work DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, arg, check, step, prepareBrowserTest } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const sample = arg('--library') && path.resolve(arg('--library'));
const { chromium, browserPath, work, artifacts } = await prepareBrowserTest('/tmp/znmincap-hostile-test');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs the host to its end; resolves to {code, out}.
function runToEnd(args, env = {}) {
  return new Promise((resolve) => {
    const childEnv = Object.assign({}, process.env, env);
    delete childEnv.ZN_DEMO_PASSWORD;
    const child = spawn(hostPath, args, { cwd: work, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { out += d; });
    const killer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.on('exit', (code) => { clearTimeout(killer); resolve({ code, out }); });
  });
}

let host, browser, failed = false;
try {
  const db = path.join(work, 'demo.db');
  step('a fresh demo database is the owner\'s alone');
  host = await startHost(hostPath, ['--db', db, '--port', '0'], work);
  check((fs.statSync(db).mode & 0o777) === 0o600, 'the database has mode 0600: ' + (fs.statSync(db).mode & 0o777).toString(8));
  browser = await launchBrowser(chromium, browserPath);
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.base + '/?t=' + host.token);
  const grid = page.locator('[data-name="DBGFrm"]');
  await page.waitForFunction(() => {
    const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
    return td && td.textContent !== '';
  }, null, { timeout: 30000 });
  const count = async () => Number(((await grid.locator('.zn-grid-info').textContent()) || '').match(/(\d+) registros/)[1]);
  const idle = () => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq, null, { timeout: 20000 });

  step('a double click on Delete asks once and deletes one record');
  const before = await count();
  await page.locator('[data-nav="delete"]').dblclick();
  const question = page.locator('.zn-dialog[data-type="message"]');
  await question.first().waitFor({ timeout: 10000 });
  await pause(800);  // time for a second question, if the second click reached the form
  check(await question.count() === 1, 'one question is open (' + await question.count() + ')');
  check(await page.evaluate(() => document.getElementById('zn-app').inert), 'the form below is inert');
  check(await page.locator('#zn-app.zn-inactive').count() === 1, 'the form below is shown inactive');
  await question.locator('button', { hasText: 'Sí' }).click();
  await question.first().waitFor({ state: 'detached', timeout: 10000 });
  await idle();
  await pause(800);
  check(await page.locator('.zn-dialog').count() === 0, 'no other dialog follows');
  check(!(await page.evaluate(() => document.getElementById('zn-app').inert)), 'the form takes input again');
  await page.waitForFunction((n) => {
    const t = document.querySelector('[data-name="DBGFrm"] .zn-grid-info').textContent;
    return /(\d+) registros/.test(t) && Number(t.match(/(\d+) registros/)[1]) === n;
  }, before - 1, { timeout: 10000 }).catch(async () => { throw new Error('one record deleted: ' + before + ' -> ' + await count()); });

  check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  await page.close();
  check((await host.stop()) === 0, 'the host ends cleanly');
  host = null;

  step('a wrong password ends the host before it listens');
  for (const [args, env] of [[['--db', db, '--port', '0', '--password', 'equivocada'], {}],
                             [['--db', db, '--port', '0', '--user', 'NADIE'], { ZN_PASSWORD: 'x' }]]) {
    const { code, out } = await runToEnd(args, env);
    check(code !== 0, 'a non-zero status (' + code + '): ' + out);
    check(/Usuario o contraseña no válidos/.test(out), 'the reason is printed: ' + out);
    check(!/http:\/\//.test(out), 'no address is printed: ' + out);
  }

  if (sample) {
    step('six clicks on a date button open one date dialog');
    host = await startHost(hostPath, ['--db', path.join(work, 'sample.db'), '--port', '0', '--library', sample], work);
    const p2 = await browser.newPage();
    await p2.goto(host.base + '/?t=' + host.token);
    await p2.locator('[data-name="BtnFecha"]').waitFor();
    await p2.locator('[data-name="BtnFecha"]').click({ clickCount: 6, delay: 20 });
    const date = p2.locator('.zn-dialog[data-type="date"]');
    await date.first().waitFor();
    await pause(800);
    check(await date.count() === 1, 'one date dialog is open (' + await date.count() + ')');
    await date.locator('input').fill('31/03/2024');  // the process's date format
    await date.locator('button', { hasText: 'Aceptar' }).click();
    await p2.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === '2024-03-31');
    await p2.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
    await pause(500);
    check(await p2.locator('.zn-dialog').count() === 0, 'no other date dialog follows');

    step('a modal form stays usable, and the page below it inactive');
    await p2.locator('[data-name="BtnDialogo"]').click();
    const modal = p2.locator('.zn-modal-form[data-name="FrmBuscar"]');
    await modal.waitFor();
    check(await p2.evaluate(() => document.getElementById('zn-app').inert), 'the main form is inert under the modal form');
    await modal.locator('[data-name="BtnCancelar"]').click();
    await modal.waitFor({ state: 'detached' });
    await p2.waitForFunction(() => document.querySelector('[data-name="LblResultado"]').textContent === 'cancelado');
    check((await host.stop()) === 0, 'the sample host ends cleanly');
    host = null;
  }
  await browser.close();
  browser = null;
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
