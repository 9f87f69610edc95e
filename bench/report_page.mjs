// How the report holds up on a long recording: the page's size, how long it takes to open and draw, and,
// zoomed to 10 s, how wide the words in view are and whether a click plays from the right time. Writes a
// screenshot of the zoomed page.
//
//     node bench/report_page.mjs build-release/yammo /work/data/talk-60min.wav /tmp/hour docs/report.png [OPTION...]
//
// The recording's report is made in OUTDIR with 60 s of output beside it (-p, seed 1, and the OPTIONs).
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, realpathSync, rmSync, statSync, symlinkSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser, openPage } from '../tests/browser/browser.mjs';
import { contrastFailures, stubPlayback } from '../tests/browser/page_checks.mjs';

const [given, recording, folder, screenshot, ...options] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/report_page.mjs YAMMO RECORDING OUTDIR [SCREENSHOT.png [OPTION...]]');
  process.exit(2);
}
const yammo = path.resolve(given);
const outdir = path.resolve(folder);
mkdirSync(outdir, { recursive: true });
// The recording beside the page, under its own name, as a user keeps them (the page may name it by
// where the link leads).
const beside = path.join(outdir, path.basename(recording));
rmSync(beside, { force: true });
symlinkSync(path.resolve(recording), beside);
const report = path.join(outdir, 'report.html');
const output = path.join(outdir, 'out.wav');
const json = path.join(outdir, 'run.json');
const name = path.basename(recording);
const made = Date.now();
const run = spawnSync(yammo, ['-q', '-p', '-s', '60', '--seed', '1', ...options, '-o', 'out.wav', '--json', 'run.json', '--report', 'report.html', name], { cwd: outdir, encoding: 'utf8' });
if (run.status !== 0) {
  console.error(run.error ?? run.stderr);
  process.exit(1);
}
const record = JSON.parse(readFileSync(json, 'utf8'));
console.log(`yammo with --report: ${((Date.now() - made) / 1000).toFixed(1)} s; page ${(statSync(report).size / 1e6).toFixed(1)} MB; ${record.words.length} words, ${record.pauses.length} pauses, ${record.input.seconds} s`);

const url = pathToFileURL(report).href;
const browser = await openBrowser({ width: 1400, height: 1000 });
let failed = false;
try {
  const page = await openPage(browser, url, { allowed: [url, pathToFileURL(beside).href, pathToFileURL(realpathSync(beside)).href, pathToFileURL(output).href], timeout: 60000 });
  // From the start of the navigation to the regions made and a frame drawn with them.
  const drawn = await page.evaluate(async () => {
    await window.yammoReport.ready;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return performance.now();
  });
  console.log(`opened (load event) in ${page.opened} ms; drawn with every region in ${drawn.toFixed(0)} ms (goal: under 2000)`);
  await stubPlayback(page);

  // 10 s in view, from the middle of the recording.
  const middle = record.input.seconds / 2;
  const zoomed = await page.evaluate(async (at) => {
    const lane = window.yammoReport.lanes[0];
    const started = performance.now();
    window.yammoReport.zoomTo(lane, lane.ws.getWidth() / 10);
    window.yammoReport.scrollToTime(lane, at);
    await new Promise((resolve) => setTimeout(resolve, 100));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const view = lane.ws.getWrapper().parentElement.getBoundingClientRect();
    const words = lane.regions
      .getRegions()
      .filter((r) => r.id[0] === 'w' && r.element.isConnected)
      .map((r) => ({ id: r.id, start: r.start, box: r.element.getBoundingClientRect().toJSON() }))
      .filter((w) => w.box.right > view.left && w.box.left < view.right);
    return {
      ms: performance.now() - started,
      count: words.length,
      narrowest: Math.min(...words.map((w) => w.box.width)),
      seconds: lane.ws.getWidth() / lane.zoom,
      target: words[Math.floor(words.length / 2)],
    };
  }, middle);
  console.log(`zoomed to ${zoomed.seconds.toFixed(2)} s in view in ${zoomed.ms.toFixed(0)} ms: ${zoomed.count} words in view, the narrowest ${zoomed.narrowest.toFixed(1)} px (goal: at least 8)`);
  failed ||= zoomed.narrowest < 8;

  const box = zoomed.target.box;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const heard = await page.evaluate(() => window.played.splice(0));
  const off = heard.length === 1 ? Math.abs(heard[0].at - zoomed.target.start) * 1000 : NaN;
  console.log(`a click on word ${zoomed.target.id} (${zoomed.target.start} s) played from ${heard[0]?.at} s: ${off.toFixed(1)} ms off (goal: within 20)`);
  failed ||= !(off <= 20);

  const failing = await contrastFailures(page);
  console.log(`texts below 4.5:1 contrast: ${failing.length}`);
  failed ||= failing.length > 0 || page.problems.length > 0;
  if (page.problems.length) console.log(page.problems.join('\n'));
  if (screenshot) {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: screenshot });
    console.log(`screenshot: ${screenshot}`);
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
