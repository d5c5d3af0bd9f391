// The team sync run of bench/server/run.sh, against a running server whose
// accounts s00..s54 exist with every module right and the tokens
// "sync-bench-token-NN" (the shell script seeds them in the database).
//
//   node bench/server/sync_bench.mjs API_URL ADMIN_TOKEN SECONDS
//
// 1. Push to notice: 50 members hold the team's live socket while 5 writers
//    each write one field 20 times a second; for every write, the time from
//    its answer (and from its sending) to each socket's first notice of that
//    revision or a later one. The server notifies as soon as the commit is
//    durable, so a notice often comes before the answer: that counts as 0.
// 2. Sustained field ops in batches of 100, 4 writers at once.
// 3. A 20,000-line document's full snapshot, every page, request to last byte.
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../tests/ui/package.json', import.meta.url));
const WebSocket = require('ws');

const [api, adminToken, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const memberToken = (i) => `sync-bench-token-${String(i).padStart(2, '0')}`;
const memberName = (i) => `s${String(i).padStart(2, '0')}`;
const listeners = 50;
const writers = 5;

async function call(method, path, body, token) {
  const res = await fetch(api + path, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const json = JSON.parse(text);
  if (!json.ok) throw new Error(`${method} ${path}: ${res.status} ${json.msg}`);
  return { data: json.data, bytes: text.length };
}

async function newTeam(name, members) {
  const { data } = await call('POST', '/teams', { name: `${name}${process.pid}` }, adminToken);
  for (let i = 0; i < members; ++i)
    await call('POST', `/teams/${data.id}/members`, { username: memberName(i) }, adminToken);
  return data.id;
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const ms = (v) => `${v.toFixed(1)} ms`;
const sleep = (t) => new Promise((resolve) => setTimeout(resolve, t));
const id = (prefix, n) => `${prefix}_${n.toString(36).padStart(7, '0')}`;

async function pushToNotice(team) {
  const sockets = [];
  for (let i = 0; i < listeners; ++i) {
    const heard = [];  // [time, rev], in arrival order
    const socket = new WebSocket(`${api.replace(/^http/, 'ws')}/teams/${team}/live`, {
      headers: { Authorization: `Bearer ${memberToken(i)}` },
    });
    socket.on('message', (raw) => heard.push([performance.now(), JSON.parse(raw).rev]));
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    sockets.push({ socket, heard });
  }
  const answered = [];  // [sent, answered, rev]
  const client = `bench-${process.pid}`;
  let op = 0;
  const end = performance.now() + seconds * 1000;
  await Promise.all(
    Array.from({ length: writers }, async (_, w) => {
      const token = memberToken(listeners + w);
      for (let n = 0; performance.now() < end; ++n) {
        const sent = performance.now();
        const due = sent + 50;
        const { data } = await call(
          'POST',
          `/teams/${team}/changes`,
          { client: `${client}-${w}`, base: 0, ops: [{ op: ++op, kind: 'glossary', id: id('g', w), set: { src: `词${w}`, dst: `${n}`, note: '' } }] },
          token,
        );
        answered.push([sent, performance.now(), data.rev]);
        await sleep(Math.max(0, due - performance.now()));
      }
    }),
  );
  await sleep(500);
  const fromAnswer = [];
  const fromSending = [];
  for (const [sent, at, rev] of answered)
    for (const { heard } of sockets) {
      const first = heard.find(([, r]) => r >= rev);
      if (!first) continue;
      fromAnswer.push(Math.max(0, first[0] - at));
      fromSending.push(first[0] - sent);
    }
  for (const { socket } of sockets) socket.close();
  fromAnswer.sort((a, b) => a - b);
  fromSending.sort((a, b) => a - b);
  const missed = answered.length * listeners - fromAnswer.length;
  const spread = (v) => `p50 ${ms(quantile(v, 0.5))}, p99 ${ms(quantile(v, 0.99))}, max ${ms(v.at(-1))}`;
  console.log(
    `  push to notice, ${listeners} sockets, ${writers} writers x 20 ops/s: ${answered.length} writes` +
      (missed ? `, ${missed} notices never came` : '') +
      `\n    from the answer: ${spread(fromAnswer)}\n    from the sending: ${spread(fromSending)}`,
  );
}

async function sustainedOps(team) {
  const batch = 100;
  let applied = 0;
  const start = performance.now();
  const end = start + seconds * 1000;
  await Promise.all(
    Array.from({ length: 4 }, async (_, w) => {
      const token = memberToken(w);
      let op = 0;
      for (let n = 0; performance.now() < end; ++n) {
        const ops = Array.from({ length: batch }, (_, k) => ({
          op: ++op,
          kind: 'glossary',
          id: id('g', w * 1000 + k),
          set: { src: `词${k}`, dst: `译${n}`, note: '' },
        }));
        const { data } = await call('POST', `/teams/${team}/changes`, { client: `ops-${process.pid}-${w}`, base: 0, ops }, token);
        applied += data.results.filter((r) => r.status === 'applied').length;
      }
    }),
  );
  const elapsed = (performance.now() - start) / 1000;
  console.log(`  field ops in batches of ${batch}, 4 writers: ${Math.round(applied / elapsed)} ops/s`);
}

async function snapshot(team) {
  const token = memberToken(0);
  const documentId = id('doc', 1);
  const client = `snap-${process.pid}`;
  let op = 0;
  await call('POST', `/teams/${team}/changes`, { client, base: 0, ops: [{ op: ++op, kind: 'document', id: documentId, set: { name: '压测.ass', format: 'ass' } }] }, token);
  const lines = 20000;
  for (let first = 0; first < lines; first += 1000) {
    const ops = [];
    for (let i = first; i < first + 1000; ++i)
      ops.push({
        op: ++op,
        kind: 'line',
        id: id('ev', i),
        set: { documentId, start: i * 2000, end: i * 2000 + 1800, text: `第 ${i} 行的台词，用来压测整份快照`, order: i },
      });
    await call('POST', `/teams/${team}/changes`, { client, base: 0, ops }, token);
  }
  const start = performance.now();
  let after = 0;
  let pages = 0;
  let records = 0;
  let bytes = 0;
  for (;;) {
    const page = await call('GET', `/teams/${team}/changes?after=${after}`, undefined, token);
    ++pages;
    records += page.data.changes.length;
    bytes += page.bytes;
    after = page.data.rev;
    if (!page.data.more) break;
  }
  console.log(
    `  snapshot of a ${lines}-line document: ${ms(performance.now() - start)} for ${records} records, ` +
      `${pages} pages, ${(bytes / 1048576).toFixed(1)} MiB`,
  );
}

await pushToNotice(await newTeam('推送压测', listeners + writers));
await sustainedOps(await newTeam('写入压测', 4));
await snapshot(await newTeam('快照压测', 1));
