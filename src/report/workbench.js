// The workbench's panel: every change of a setting is sent to the server, which runs the analysis or
// the generation again and answers with the run's JSON; the report below and the output's player are
// then loaded anew. Changes made while one runs are sent together once it is done.
(function () {
  'use strict';
  const token = document.body.dataset.token;
  const panel = document.getElementById('panel');
  const frame = document.getElementById('report');
  const player = document.getElementById('output');
  const counts = document.getElementById('counts');
  const status = document.getElementById('status');
  const warnings = document.getElementById('warnings');
  let shown = 0;
  let kept = null; // the settings of the run shown, to go back to when a change is refused
  let running = false;
  let again = false;

  function call(path, body) {
    const how = { headers: { 'X-Yammo-Token': token }, cache: 'no-store' };
    if (body !== undefined) {
      how.method = 'POST';
      how.headers['Content-Type'] = 'application/json';
      how.body = JSON.stringify(body);
    }
    return fetch(path, how);
  }

  function tell(text, failed) {
    status.textContent = text;
    status.className = failed ? 'failed' : '';
  }

  function settings() {
    const field = (name) => panel.elements[name];
    const auto = field('auto').checked;
    field('threshold').disabled = auto;
    return {
      threshold: auto ? 'auto' : field('threshold').value,
      pad: field('pad').value,
      'min-word': field('min-word').value,
      'max-word': field('max-word').value,
      classes: field('classes').value,
      grammar: field('grammar').value,
      seed: field('seed').value,
    };
  }

  function restore(settings) {
    for (const [name, value] of Object.entries(settings)) {
      if (name === 'threshold') {
        panel.elements.auto.checked = value === 'auto';
        if (value !== 'auto') panel.elements.threshold.value = value;
      } else {
        panel.elements[name].value = value;
      }
    }
    panel.elements.threshold.disabled = panel.elements.auto.checked;
    showValues();
  }

  function showValues() {
    const s = settings();
    document.getElementById('threshold-shown').textContent = s.threshold;
    document.getElementById('pad-shown').textContent = s.pad + ' ms';
    document.getElementById('classes-shown').textContent = s.classes;
  }

  async function showStatus() {
    const answer = await call('api/status');
    if (!answer.ok) {
      return;
    }
    const now = await answer.json();
    counts.textContent = now.words + ' words, ' + now.pauses + ' pauses';
    document.body.dataset.words = now.words;
    warnings.replaceChildren(...now.warnings.map((text) => {
      const item = document.createElement('li');
      item.textContent = text;
      return item;
    }));
    if (now.version !== shown) {
      shown = now.version;
      // Loaded anew, with the version in the address so that nothing cached is shown.
      frame.src = 'report?token=' + token + '&v=' + shown;
      player.src = 'audio/output?token=' + token + '&v=' + shown;
    }
  }

  // One thing plays at a time: the panel's output, or what was clicked in the report.
  const reportMedia = () => [...(frame.contentDocument?.querySelectorAll('audio, video') ?? [])];
  player.addEventListener('play', () => reportMedia().forEach((m) => m.pause()));
  frame.addEventListener('load', () => {
    frame.contentDocument?.addEventListener('play', () => player.pause(), true);
    document.body.dataset.shown = shown;
  });

  async function change() {
    if (running) {
      again = true;
      return;
    }
    running = true;
    tell('running…', false);
    try {
      const asked = settings();
      const answer = await call('api/settings', asked);
      if (answer.ok) {
        const run = await answer.json();
        kept = asked;
        tell(run.words.length + ' words', false);
      } else {
        const refused = await answer.json();
        if (kept) restore(kept);
        tell(refused.error + '; kept the last run', true);
      }
      await showStatus();
    } catch (e) {
      tell(String(e), true);
    }
    running = false;
    if (again) {
      again = false;
      change();
    }
  }

  panel.addEventListener('input', showValues);
  panel.addEventListener('change', change);
  document.getElementById('save').addEventListener('click', async () => {
    tell('saving…', false);
    try {
      const answer = await call('api/save', {});
      const done = await answer.json();
      tell(answer.ok ? 'wrote ' + done.written.join(', ') : done.error, !answer.ok);
    } catch (e) {
      tell(String(e), true);
    }
  });
  showValues();
  kept = settings();
  showStatus();
})();
