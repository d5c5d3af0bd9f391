// The document the editor benches work on: bilingual CJK lines, one cue every
// 2.5 s, as an SRT text to import in the window or as the cues themselves.
const phrases = ['我们明天一起去看海吧', '这件事情没有你想的那么简单', '快走！他们马上就要追上来了', '今晚的月色真美'];
const english = ["Let's go to the sea tomorrow", "It's not as simple as you think", 'Run! They are right behind us',
  'The moon is beautiful tonight'];

// Cue `i` (from 0): start and end in ms, and its text.
export const cue = (i) => ({ start: i * 2500, end: i * 2500 + 2000, text: `${phrases[i % 4]}\n${english[i % 4]}` });

export function srtOf(rows) {
  const t = (ms) => new Date(ms).toISOString().slice(11, 23).replace('.', ',');
  const cues = [];
  for (let i = 0; i < rows; i++) {
    const c = cue(i);
    cues.push(`${i + 1}\n${t(c.start)} --> ${t(c.end)}\n${c.text}\n`);
  }
  return cues.join('\n');
}
