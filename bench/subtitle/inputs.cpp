/*
 * Builds subtitle text of any length for the benchmarks, once as SRT and once as ASS. Sentences,
 * styles and tags are picked from fixed tables by the line's index, and the font filler comes from
 * a generator with a fixed start, so equal arguments give equal text and runs stay comparable.
 * Line i has the same sentences and times in both formats, except that ASS keeps only hundredths
 * of a second.
 */
#include "inputs.h"

#include <cstdio>

namespace qelvo::bench {
namespace {

const char* const japanese[] = {
    "お疲れ様です、先輩。",
    "このプロジェクト、いつまでですか？",
    "来週の金曜日が締め切りです。",
    "分かりました。頑張ります。",
    "ちょっと待って、それは本当なの？",
    "今日は雨が降りそうだから、傘を持って行こう。",
    "まさか、こんなところで会うなんて思わなかった。",
};
const char* const chinese[] = {
    "今天也辛苦了，前辈。",         "这个项目要做到什么时候？", "下周五就是截止日期了。",
    "明白了，我会加油的。",         "等一下，那是真的吗？",     "今天好像要下雨，带上伞吧。",
    "真没想到会在这种地方遇见你。",
};
const char* const overrides[] = {"", "{\\an8}", "{\\fad(200,300)}", "{\\pos(640,80)\\fs40}", "{\\i1}", ""};

// SRT gets two-digit hours and milliseconds, ASS unpadded hours and hundredths, cut off rather
// than rounded: 3661239 ms gives "01:01:01,239" or "1:01:01.23".
std::string clock(long ms, bool srt) {
    char buf[32];
    long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60;
    if (srt)
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", h, m, s, ms % 1000);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld.%02ld", h, m, s, ms % 1000 / 10);
    return buf;
}

}  // namespace

std::string makeSrt(int cues) {
    std::string out;
    out.reserve(static_cast<std::size_t>(cues) * 120);
    for (int i = 0; i < cues; ++i) {
        long start = 1000L + i * 2300L;
        // A cue lasts 2000 to 2222 ms and the next starts 2300 ms after it, so cues never overlap.
        // The Chinese index moves one further every seven cues (i = 6 pairs 6 with 6, i = 7 pairs
        // 0 with 1), so a pair of sentences returns only after 49 cues.
        out += std::to_string(i + 1) + "\n" + clock(start, true) + " --> " +
               clock(start + 2000 + i % 7 * 37, true) + "\n" + japanese[i % 7] + "\n" +
               chinese[(i / 7 + i) % 7] + "\n\n";
    }
    return out;
}

std::string makeAss(int lines) {
    std::string out =
        "[Script Info]\nTitle: bench\nScriptType: v4.00+\nWrapStyle: 2\nScaledBorderAndShadow: yes\n"
        "PlayResX: 1920\nPlayResY: 1080\n\n"
        "[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
        "Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
        "MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Default,Noto Sans CJK "
        "SC,52,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,1,2,"
        "20,20,30,1\n"
        "Style: JP,Noto Sans CJK "
        "JP,40,&H00E0E0E0,&H000000FF,&H00000000,&H80000000,0,-1,0,0,100,100,0,0,1,2,1,2,20,"
        "20,80,1\n"
        "Style: Sign,Noto Serif CJK "
        "SC,60,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,3,0,8,"
        "20,20,20,1\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    out.reserve(out.size() + static_cast<std::size_t>(lines) * 150);
    const char* const styles[] = {"Default", "JP", "Sign"};
    for (int i = 0; i < lines; ++i) {
        long start = 1000L + i * 2300L;
        out += "Dialogue: " + std::to_string(i % 3 == 2 ? 1 : 0) + "," + clock(start, false) + "," +
               clock(start + 2000 + i % 7 * 37, false) + "," + styles[i % 3] + ",,0,0,0,," +
               overrides[i % 6] + japanese[i % 7] + "\\N" + chinese[(i / 7 + i) % 7] + "\n";
    }
    return out;
}

std::string makeAssWithFonts(int lines, std::size_t fontBytes) {
    std::string script = makeAss(lines);
    std::string fonts = "[Fonts]\nfontname: SourceHanSansSC-Bold_0.ttf\n";
    fonts.reserve(fontBytes + fontBytes / 80 + 64);
    unsigned state = 12345;
    // Writes whole 80-character lines only, so the size is rounded up: 100 bytes asked for give
    // 160.
    for (std::size_t written = 0; written < fontBytes; written += 80) {
        for (int i = 0; i < 80; ++i) {
            state = state * 1103515245u + 12345u;
            fonts.push_back(static_cast<char>(33 + (state >> 16) % 64));  // the uuencoding alphabet
        }
        fonts.push_back('\n');
    }
    fonts.push_back('\n');
    // makeAss always writes this heading, so find cannot miss; a miss would make insert throw.
    script.insert(script.find("[Events]"), fonts);
    return script;
}

}  // namespace qelvo::bench
