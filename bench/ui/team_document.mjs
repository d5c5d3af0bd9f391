// Puts a document of the bench's lines in as the team's current subtitle
// document, straight through the server's change API as an administrator,
// in the records a window's import yields: the earlier document and the
// team's segments deleted, then the document, a `line` per cue and a
// `segment` per line, in requests of the engine's batch size.
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const { team } = await import(path.join(here, '../../tests/ui/two_windows.mjs'));
const { cue } = await import(path.join(here, 'bench_document.mjs'));

const batch = 1000;  // ops per request, as the sync engine sends them
const client = 'sync-bench';
let nextOp = 1;

async function call(server, method, route, body, token) {
  const res = await server.api(method, route, body, token);
  if (!res.ok) throw new Error(`${method} ${route}: ${JSON.stringify(res)}`);
  return res.data;
}

// The team's live records, as [{ kind, id }], and the revision they stand at.
async function liveRecords(server, admin) {
  const live = new Map();
  let rev = 0;
  for (let more = true; more;) {
    const page = await call(server, 'GET', `/teams/${team}/changes?after=${rev}`, undefined, admin);
    for (const c of page.changes) c.deleted ? live.delete(c.id) : live.set(c.id, c.kind);
    ({ rev, more } = page);
  }
  return { rev, records: [...live].map(([id, kind]) => ({ id, kind })) };
}

// Sends `ops` in batches; throws on any op the server did not apply.
async function send(server, admin, ops, base) {
  let rev = base;
  for (let i = 0; i < ops.length; i += batch) {
    const data = await call(server, 'POST', `/teams/${team}/changes`, { client, base: rev, ops: ops.slice(i, i + batch) }, admin);
    const refused = data.results.find((r) => r.status !== 'applied');
    if (refused) throw new Error(`op ${refused.op}: ${refused.status}`);
    rev = data.rev;
  }
  return rev;
}

// Makes a document of `rows` lines the team's; returns { id, rev, ms } (ms: the upload's time).
export async function putTeamDocument(server, admin, rows) {
  const started = performance.now();
  const { rev, records } = await liveRecords(server, admin);
  const id = `doc_bench${rows}_${nextOp}`;
  const op = (kind, recordId, set) => ({ op: nextOp++, kind, id: recordId, ...(set ? { set } : { delete: true }) });
  const ops = records.filter((r) => r.kind === 'document' || r.kind === 'segment').map((r) => op(r.kind, r.id));
  ops.push(op('document', id, { name: `bench-${rows}.srt`, format: 'srt', styles: [] }));
  for (let i = 0; i < rows; i++) {
    const { start, end, text } = cue(i);
    ops.push(op('line', `${id}_l${i}`, { documentId: id, start, end, text, order: i + 1 }));
  }
  for (let i = 0; i < rows; i++)
    ops.push(op('segment', `${id}_s${i}`, { documentId: id, index: i, source: cue(i).text, target: '', status: 'untranslated' }));
  const last = await send(server, admin, ops, rev);
  return { id, rev: last, ms: performance.now() - started };
}
