// What every browser test shares: a headless Chromium driven through puppeteer-core, a page opened on it
// that may reach nothing but the files it names, and the skip a machine without a browser gets.
//
//     const browser = await openBrowser();            // exits 77 (skipped) when there is none
//     const page = await openPage(browser, url, { allowed: [url, audioUrl] });
//     ...
//     await browser.close();
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '..', '..');
export const skipped = 77; // CTest's SKIP_RETURN_CODE for these tests

// Skips the test (or, where YAMMO_REQUIRE_BROWSER is set, fails it) for `why`.
export function skip(why) {
  if (process.env.YAMMO_REQUIRE_BROWSER) {
    console.error(`required here (YAMMO_REQUIRE_BROWSER is set): ${why}`);
    process.exit(1);
  }
  console.log(`skipped: ${why}`);
  process.exit(skipped);
}

function chromiumPath() {
  for (const candidate of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (candidate && existsSync(candidate)) return candidate;
  }
  return null;
}

// puppeteer-core as web/package-lock.json pins it, from the source tree's web/node_modules.
async function puppeteer() {
  const require = createRequire(path.join(sourceDir, 'web', 'package.json'));
  let entry;
  try {
    entry = require.resolve('puppeteer-core');
  } catch {
    skip('web/node_modules has no puppeteer-core: run scripts/deps');
  }
  return (await import(entry)).default;
}

export async function openBrowser({ width = 1400, height = 1000 } = {}) {
  const executablePath = chromiumPath();
  if (!executablePath) skip('no chromium');
  const driver = await puppeteer();
  const profile = mkdtempSync(path.join(tmpdir(), 'yammo-chromium-'));
  const args = [
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
    '--hide-scrollbars',
    '--mute-audio',
    `--window-size=${width},${height}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // it refuses root with its sandbox
  const browser = await driver.launch({
    executablePath,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width, height },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    try {
      rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    } catch {
      // a profile the browser still writes in its last moments is left to the system's temporary files
    }
  };
  return browser;
}

// A new page on `url`, which fails the test on any request outside `allowed` (URLs, matched without
// their fragment; one that ends in * matches every URL it begins) and on any error the page throws:
// `page.problems` lists them. `page.opened` is how long the load took, in ms.
export async function openPage(browser, url, { allowed = [url], timeout = 30000 } = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.problems = problems;
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.setRequestInterception(true);
  const plain = (u) => u.split('#')[0];
  const permitted = new Set(allowed.filter((u) => !u.endsWith('*')).map(plain));
  const prefixes = allowed.filter((u) => u.endsWith('*')).map((u) => u.slice(0, -1));
  const fine = (u) => permitted.has(plain(u)) || prefixes.some((p) => u.startsWith(p)) || u.startsWith('data:') || u.startsWith('blob:');
  page.on('request', (request) => {
    if (fine(request.url())) {
      request.continue();
    } else {
      problems.push(`the page reached for ${request.url()}`);
      request.abort();
    }
  });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load', timeout });
  page.opened = Date.now() - started;
  return page;
}

// Stops the test with a message when `condition` is false.
export function check(condition, message) {
  if (!condition) {
    console.error(`FAILED: ${message}`);
    process.exitCode = 1;
  }
  return condition;
}
