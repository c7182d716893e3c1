// Makes the game's sounds from nothing but arithmetic, so every byte under assets/sounds can be
// made again here: the button click, the two passengers' hail ("Hey, taxi!") and the looping
// background music. Run tools/make_sounds.sh; the output is the same on every run.
//
//   click.wav        a short soft tick for buttons
//   male_call.wav    "Hey, taxi!" in a low voice
//   female_call.wav  the same call in a higher voice
//   music.ogg        32 bars of light driving music that loop without a seam
//   level_complete.wav  a bright rising arpeggio for a completed level
//   level_fail.wav      three falling steps and a drooping low note for a failed one
//   reward.wav          a short bright chime for a daily reward
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

// Noise from a fixed seed: the files do not change from one run to the next.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
  }
};

void normalise(std::vector<double>& s, double peak) {
  double m = 0;
  for (double v : s) m = std::max(m, std::abs(v));
  if (m > 0)
    for (double& v : s) v *= peak / m;
}

bool writeWav(const std::filesystem::path& file, const std::vector<double>& mono) {
  FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = uint32_t(mono.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (double v : mono) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
  return std::fclose(f) == 0;
}

bool writeOgg(const std::filesystem::path& file, const std::vector<double>& left,
              const std::vector<double>& right, float quality) {
  FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "taxi tools/make_sounds");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20240101);  // a fixed serial keeps the file the same run after run
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) {
    std::fwrite(page.header, 1, size_t(page.header_len), f);
    std::fwrite(page.body, 1, size_t(page.body_len), f);
  }
  const std::size_t total = left.size();
  std::size_t at = 0;
  bool eos = false;
  while (!eos) {
    const std::size_t n = std::min<std::size_t>(1024, total - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (std::size_t i = 0; i < n; ++i) {
        buf[0][i] = float(left[at + i]);
        buf[1][i] = float(right[at + i]);
      }
      vorbis_analysis_wrote(&vd, int(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page)) {
          std::fwrite(page.header, 1, size_t(page.header_len), f);
          std::fwrite(page.body, 1, size_t(page.body_len), f);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(f) == 0;
}

// ---------------------------------------------------------------- the click

std::vector<double> click() {
  const int n = kRate * 60 / 1000;
  std::vector<double> s(std::size_t(n), 0.0);
  Noise noise;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double body = std::sin(2 * kPi * 1750 * t) * std::exp(-t * 90);
    const double tick = noise.next() * std::exp(-t * 900) * 0.5;
    const double attack = std::min(1.0, t * kRate / 24.0);  // no pop at the very start
    s[std::size_t(i)] = (body + tick) * attack;
  }
  normalise(s, 0.7);
  return s;
}

// ---------------------------------------------------------------- the hail

// A two-pole resonator, one formant of the vocal tract.
struct Resonator {
  double y1 = 0, y2 = 0;
  double step(double x, double freq, double bandwidth) {
    const double r = std::exp(-kPi * bandwidth / kRate);
    const double c = -r * r, b = 2 * r * std::cos(2 * kPi * freq / kRate), a = 1 - b - c;
    const double y = a * x + b * y1 + c * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct Vowel {
  double f1, f2, f3, f4;
};

// One sound of the call: how long it lasts, what the throat and the breath do, and the vowel
// shape at its start and end (glides are drawn between them).
struct Segment {
  double seconds;
  double voice, breath, hiss;  // voiced buzz, breathy noise through the formants, "s" noise
  Vowel from, to;
  double pitchFrom, pitchTo;  // relative to the speaker's base pitch
};

std::vector<double> hail(double basePitch, double formantScale) {
  const Vowel e{530, 1850, 2500, 3500}, i{290, 2250, 2950, 3600}, ae{690, 1660, 2450, 3500},
      closed{300, 1700, 2500, 3500};
  const std::vector<Segment> call{
      {0.07, 0.0, 0.6, 0.0, e, e, 1.0, 1.0},            // h
      {0.26, 1.0, 0.1, 0.0, e, i, 1.05, 1.25},          // ey
      {0.13, 0.0, 0.0, 0.0, i, i, 1.2, 1.2},            // pause
      {0.04, 0.0, 0.0, 0.0, closed, closed, 1.3, 1.3},  // t closure
      {0.02, 0.0, 0.0, 0.9, closed, ae, 1.3, 1.3},      // t burst
      {0.15, 1.0, 0.08, 0.0, ae, ae, 1.35, 1.45},       // a
      {0.05, 0.0, 0.0, 0.0, ae, closed, 1.45, 1.45},    // k closure
      {0.02, 0.0, 0.4, 0.3, closed, closed, 1.4, 1.4},  // k burst
      {0.11, 0.0, 0.0, 1.0, i, i, 1.4, 1.4},            // s
      {0.34, 1.0, 0.06, 0.0, i, i, 1.55, 1.0},          // i, falling as a call does
      {0.08, 0.0, 0.0, 0.0, i, i, 1.0, 1.0},            // tail
  };
  Noise noise;
  Resonator r1, r2, r3, r4, hissFilter;
  std::vector<double> out;
  double phase = 0, voice = 0, breath = 0, hiss = 0;
  for (const Segment& seg : call) {
    const int n = int(seg.seconds * kRate);
    for (int k = 0; k < n; ++k) {
      const double u = double(k) / n;
      // Loudness slides towards each segment's value, so sounds join without clicks.
      const double glide = 1.0 - std::exp(-1.0 / (0.012 * kRate));
      voice += (seg.voice - voice) * glide;
      breath += (seg.breath - breath) * glide;
      hiss += (seg.hiss - hiss) * glide;
      const double vibrato = 1 + 0.012 * std::sin(2 * kPi * 5.5 * double(out.size()) / kRate);
      const double f0 = basePitch * (seg.pitchFrom + (seg.pitchTo - seg.pitchFrom) * u) * vibrato;
      phase += f0 / kRate;
      phase -= std::floor(phase);
      // The glottal buzz: a band-limited pulse, bright like a shout.
      double buzz = 0;
      for (int h = 1; h * f0 < 5000; ++h) buzz += std::sin(2 * kPi * h * phase) / std::pow(h, 0.9);
      const double source = buzz * voice * 0.25 + noise.next() * breath;
      auto mix = [&](double a, double b) { return (a + (b - a) * u) * formantScale; };
      double y = r1.step(source, mix(seg.from.f1, seg.to.f1), 90) +
                 0.7 * r2.step(source, mix(seg.from.f2, seg.to.f2), 110) +
                 0.4 * r3.step(source, mix(seg.from.f3, seg.to.f3), 160) +
                 0.2 * r4.step(source, mix(seg.from.f4, seg.to.f4), 220);
      y += hissFilter.step(noise.next(), 6000 * formantScale, 2500) * hiss * 0.6;
      out.push_back(y);
    }
  }
  normalise(out, 0.8);
  return out;
}

// ---------------------------------------------------------------- the music

struct Track {
  std::vector<double> left, right;
};

// Adds a voice at `start` seconds; what runs past the end wraps to the start, so the loop has no
// seam (the tail of the last bar sounds under the first).
template <class Voice>
void addNote(Track& track, double start, double seconds, double pan, Voice voice) {
  const std::size_t total = track.left.size();
  const long first = std::lround(start * kRate);
  const long n = std::lround(seconds * kRate);
  for (long i = 0; i < n; ++i) {
    const double v = voice(double(i) / kRate);
    const std::size_t at = std::size_t((first + i) % long(total));
    track.left[at] += v * (1 - pan);
    track.right[at] += v * (1 + pan);
  }
}

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

Track music() {
  constexpr double bpm = 112, beat = 60 / bpm, bar = 4 * beat;
  constexpr int bars = 32;
  Track t;
  const std::size_t total = std::size_t(std::lround(bars * bar * kRate));
  t.left.assign(total, 0.0);
  t.right.assign(total, 0.0);
  Noise noise;

  // C, G, A minor, F: one chord a bar, roots for the bass, triads for the pad.
  const int roots[4] = {48, 43, 45, 41};
  const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
  // A pentatonic tune, one phrase a bar over the four chords, in eighths (-1 rests).
  const int tune[4][8] = {{72, -1, 74, 76, -1, 79, 76, 74},
                          {74, -1, 71, 74, -1, 79, 74, -1},
                          {76, -1, 72, 76, 81, -1, 79, 76},
                          {77, -1, 76, 72, -1, 74, 72, -1}};

  for (int b = 0; b < bars; ++b) {
    const int c = b % 4;
    const double at = b * bar;
    const bool intro = b < 4, breakdown = b >= 16 && b < 20;

    // Pad: three soft detuned tones with a slow swell.
    for (int n : chords[c])
      for (double detune : {-0.08, 0.08})
        addNote(t, at, bar + 0.3, detune * 4, [&, n, detune](double s) {
          const double f = midi(n + detune);
          const double env = std::min(1.0, s / 0.25) * std::exp(-s * 0.4) *
                             std::min(1.0, std::max(0.0, (bar + 0.3 - s) / 0.3));
          return 0.035 * env * (std::sin(2 * kPi * f * s) + 0.3 * std::sin(4 * kPi * f * s));
        });

    if (!breakdown) {
      // Bass: the root on every eighth, an octave jump on the off-beats.
      for (int e = 0; e < 8; ++e)
        addNote(t, at + e * beat / 2, beat / 2, 0, [&, e](double s) {
          const double f = midi(roots[c] - 12 + (e % 2 ? 12 : 0));
          const double env = std::exp(-s * 9) * std::min(1.0, s * 400);
          const double x = std::sin(2 * kPi * f * s);
          return 0.22 * env * std::tanh(2.2 * x);
        });
    }

    if (!intro) {
      // Drums: kick on 1 and 3, snare on 2 and 4, closed hats on the eighths.
      for (int q = 0; q < 4; ++q) {
        const double beatAt = at + q * beat;
        if (q % 2 == 0 && !breakdown)
          addNote(t, beatAt, 0.3, 0, [](double s) {
            const double f = 50 + 90 * std::exp(-s * 30);
            return 0.5 * std::sin(2 * kPi * f * s) * std::exp(-s * 9);
          });
        if (q % 2 == 1)
          addNote(t, beatAt, 0.2, 0.1, [&](double s) {
            return (0.16 * noise.next() + 0.12 * std::sin(2 * kPi * 190 * s)) * std::exp(-s * 22);
          });
        for (int h = 0; h < 2; ++h)
          addNote(t, beatAt + h * beat / 2, 0.05, -0.3, [&, h](double s) {
            return (h ? 0.03 : 0.045) * noise.next() * std::exp(-s * 90);
          });
      }
    }

    // Lead: a plucked square-ish tone playing the tune, from the ninth bar on, except in the
    // breakdown, where only its echo of the first phrase stays.
    if (b >= 8 && !(breakdown && c != 0)) {
      const auto& phrase = tune[c];
      for (int e = 0; e < 8; ++e) {
        if (phrase[e] < 0) continue;
        const double f = midi(phrase[e]);
        for (double echo : {0.0, 3 * beat / 4})
          addNote(t, at + e * beat / 2 + echo, 0.6, echo > 0 ? 0.5 : -0.15, [f, echo](double s) {
            const double env = std::exp(-s * 5.5) * std::min(1.0, s * 300);
            double x = 0;
            for (int h = 1; h <= 9; h += 2) x += std::sin(2 * kPi * f * h * s) / h;
            return (echo > 0 ? 0.025 : 0.06) * env * x;
          });
      }
    }
  }
  // Leave headroom, and soften peaks the way a mastering limiter would.
  double peak = 0;
  for (std::size_t i = 0; i < total; ++i)
    peak = std::max({peak, std::abs(t.left[i]), std::abs(t.right[i])});
  for (std::size_t i = 0; i < total; ++i) {
    t.left[i] = std::tanh(t.left[i] / peak * 1.2) * 0.75;
    t.right[i] = std::tanh(t.right[i] / peak * 1.2) * 0.75;
  }
  return t;
}

// ---------------------------------------------------------------- the result jingles

// Adds one note at `start` seconds: a sum of harmonics (weights[h - 1] for harmonic h) under a
// quick attack and an exponential fade, with an optional vibrato that deepens as the note goes
// on. Its last 20 ms fade to nothing, so a note cut by the end of the file does not click.
void addVoice(std::vector<double>& s, double start, double seconds, double freq, double gain,
              double decay, const std::vector<double>& weights, double vibrato = 0) {
  const long first = std::lround(start * kRate);
  const long n = std::min(std::lround(seconds * kRate), long(s.size()) - first);
  double phase = 0;
  for (long i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double wobble = 1 + vibrato * std::min(1.0, t / 0.4) * std::sin(2 * kPi * 6 * t);
    phase += freq * wobble / kRate;
    double x = 0;
    for (std::size_t h = 1; h <= weights.size(); ++h)
      x += weights[h - 1] * std::sin(2 * kPi * double(h) * phase);
    const double tail = std::min(1.0, double(n - i) / (0.02 * kRate));
    const double env = std::min(1.0, t / 0.004) * std::exp(-t * decay) * tail;
    s[std::size_t(first + i)] += gain * env * x;
  }
}

// The C major arpeggio up to the octave in quick plucks, then the whole chord rings out.
std::vector<double> levelComplete() {
  std::vector<double> s(std::size_t(1.7 * kRate), 0.0);
  const std::vector<double> bell{1.0, 0.45, 0.25, 0.12, 0.06};
  const int arpeggio[4] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k) addVoice(s, k * 0.11, 0.45, midi(arpeggio[k]), 0.5, 7, bell);
  for (int note : {72, 76, 79, 84, 88}) addVoice(s, 0.5, 1.2, midi(note), 0.3, 2.6, bell);
  normalise(s, 0.8);
  return s;
}

// A muted brass-like tone stepping down a semitone at a time, the last note long and wobbling.
std::vector<double> levelFail() {
  std::vector<double> s(std::size_t(2.0 * kRate), 0.0);
  const std::vector<double> brass{1.0, 0.6, 0.45, 0.3, 0.2, 0.12, 0.07, 0.04};
  const int steps[3] = {55, 54, 53};
  for (int k = 0; k < 3; ++k) addVoice(s, k * 0.32, 0.3, midi(steps[k]), 0.5, 2.5, brass);
  addVoice(s, 0.96, 1.04, midi(52), 0.55, 1.6, brass, 0.025);
  normalise(s, 0.8);
  return s;
}

// Two quick bell strikes a fifth apart and the octave ringing over them: a coin-bright chime,
// short enough to sit under the menu's clicks when a daily reward is claimed.
std::vector<double> rewardChime() {
  std::vector<double> s(std::size_t(0.75 * kRate), 0.0);
  const std::vector<double> bell{1.0, 0.3, 0.18, 0.08};
  addVoice(s, 0.0, 0.3, midi(88), 0.45, 9, bell);
  addVoice(s, 0.07, 0.68, midi(95), 0.4, 5, bell);
  addVoice(s, 0.07, 0.68, midi(100), 0.22, 6, bell);
  normalise(s, 0.7);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool ok = writeWav(dir / "click.wav", click());
  ok = writeWav(dir / "male_call.wav", hail(118, 1.0)) && ok;
  ok = writeWav(dir / "female_call.wav", hail(215, 1.17)) && ok;
  const Track m = music();
  ok = writeOgg(dir / "music.ogg", m.left, m.right, 0.25f) && ok;
  ok = writeWav(dir / "level_complete.wav", levelComplete()) && ok;
  ok = writeWav(dir / "level_fail.wav", levelFail()) && ok;
  ok = writeWav(dir / "reward.wav", rewardChime()) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_sounds: could not write every file in %s\n", dir.string().c_str());
    return 1;
  }
  std::printf(
      "wrote click.wav, male_call.wav, female_call.wav, music.ogg, level_complete.wav, "
      "level_fail.wav, reward.wav in %s\n",
      dir.string().c_str());
  return 0;
}
