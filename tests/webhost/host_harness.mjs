// Shared by the browser test and the benchmark: starting znmincap, finding and launching
// Chromium.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export function arg(name, def) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : def;
}

// Chromium from ZN_CHROMIUM, else the first chromium on PATH; null when there is none.
export function findChromium() {
  if (process.env.ZN_CHROMIUM) return fs.existsSync(process.env.ZN_CHROMIUM) ? process.env.ZN_CHROMIUM : null;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir || '.', name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch (e) { /* next */ }
    }
  }
  return null;
}

// Headless Chromium; playwright-core gives it a fresh temporary profile and adds --no-sandbox
// itself when the process runs as root.
export async function launchBrowser(chromium, executablePath) {
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// Starts the host and waits for the URL it prints. Resolves to {base, token, output(), stop()}.
export function startHost(hostPath, args, cwd, env = {}) {
  return new Promise((resolve, reject) => {
    const childEnv = Object.assign({}, process.env);
    delete childEnv.ZN_PASSWORD;
    delete childEnv.ZN_DEMO_PASSWORD;
    Object.assign(childEnv, env);
    const child = spawn(hostPath, args, { cwd, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let exited = null;
    const exitPromise = new Promise((res) => child.on('exit', (code, signal) => { exited = code ?? 128; res(exited); }));
    const timer = setTimeout(() => reject(new Error('the host printed no URL in 60 s:\n' + out)), 60000);
    const onData = (d) => {
      out += d.toString();
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})/);
      if (m && timer) {
        clearTimeout(timer);
        resolve({
          base: 'http://127.0.0.1:' + m[1],
          token: m[2],
          output: () => out,
          stop: async () => {
            if (exited !== null) return exited;
            child.kill('SIGTERM');
            const killer = setTimeout(() => child.kill('SIGKILL'), 20000);
            const code = await exitPromise;
            clearTimeout(killer);
            return code;
          },
        });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (d) => { out += d.toString(); });
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    exitPromise.then((code) => { clearTimeout(timer); reject(new Error('the host ended (' + code + '):\n' + out)); });
  });
}

// playwright-core's chromium and the browser's path; exits 77 (skipped) when either is missing.
export async function requireBrowser() {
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
  return { chromium, browserPath };
}

export const check = (cond, what) => { if (!cond) throw new Error('check failed: ' + what); };
export const step = (name) => console.log('-- ' + name);

// The start of a browser test: playwright-core's chromium and the browser to drive (the process
// ends with the skip code 77 when either is missing), and a fresh work folder with its
// artifacts folder (--work, else `defaultWork`; --artifacts, else work/artifacts).
export async function prepareBrowserTest(defaultWork) {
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
  const work = path.resolve(arg('--work', defaultWork));
  const artifacts = arg('--artifacts', path.join(work, 'artifacts'));
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  fs.mkdirSync(artifacts, { recursive: true });
  return { chromium, browserPath, work, artifacts };
}
