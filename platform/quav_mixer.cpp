// The software mixer: level lists, the volume table, voice operations and block mixing in integers only.
#include "platform/quav_mixer.h"

#include <cstdlib>
#include <cstring>

#include "platform/quav_check.h"

namespace {

// Plays 8-bit samples by adding table values into one integer sum per frame and channel; the sums
// are clamped and written out at the end of a block. Starting a sound links its nodes into static
// lists chosen by level, volume and pan calls move them, and stopping only sets a flag.
// quav_mix_block walks the lists from loud to silent, hands the nodes to quav_mix_voice, then
// settles the flags and unlinks voices that ended. Duplicated sounds share one counted sample
// buffer. Nothing here takes a lock, so callers must keep these calls from overlapping a block
// being mixed.
constexpr int LEVELS = 32;  // level 0 is silent; rows of the table exist for 1..31

// Every playing voice of every mixer sits in these lists by the levels of its nodes, newest first.
quav_mixer_node* left_lists[LEVELS];
quav_mixer_node* right_lists[LEVELS];  // only stereo voices link their right node

int8_t volume_table[LEVELS - 1][256];  // row v - 1: what sample byte m adds at level v
bool tables_built = false;

// Each row is counted up from the midpoint: the accumulator grows by the level per step of |m - 128| and an entry
// takes the whole 32s counted before its step, so 127, 128 and 129 add 0 at every level.
void build_tables() {
  // At level 16 the steps count 0, 16, 32, so bytes 129 and 130 add 0 and byte 131 adds 1. The
  // extreme is level 31 at byte 0: 31 * 127 = 3937, and 3937 >> 5 = 123, giving -123, which fits
  // the 8-bit entry.
  for (int level = 1; level < LEVELS; ++level) {
    int8_t* row = volume_table[level - 1];
    row[128] = 0;
    int32_t counted = 0;
    for (int d = 1; d <= 128; ++d) {
      int8_t whole = static_cast<int8_t>(counted >> 5);
      if (d <= 127) row[128 + d] = whole;
      row[128 - d] = static_cast<int8_t>(-whole);
      counted += level;
    }
  }
  tables_built = true;
}

quav_mixer_voice* voice_of(quav_sound* sound) { return reinterpret_cast<quav_mixer_voice*>(sound); }
quav_sound* sound_of(quav_mixer_voice* voice) { return reinterpret_cast<quav_sound*>(voice); }

// link holds the address of whichever pointer leads to this node, the list head or the previous
// node's next. That lets node_unlink work without knowing the list or its level.
void node_link(quav_mixer_node* node, quav_mixer_node** lists) {
  quav_mixer_node** head = &lists[node->level];
  node->next = *head;
  if (node->next) node->next->link = &node->next;
  node->link = head;
  *head = node;
}

void node_unlink(quav_mixer_node* node) {
  if (!node->link) return;
  *node->link = node->next;
  if (node->next) node->next->link = node->link;
  node->next = nullptr;
  node->link = nullptr;
}

void voice_link(quav_mixer_voice* voice) {
  node_link(&voice->left, left_lists);
  if (voice->flags & QUAV_VOICE_STEREO) node_link(&voice->right, right_lists);
}

void voice_unlink(quav_mixer_voice* voice) {
  node_unlink(&voice->left);
  node_unlink(&voice->right);
}

void buffer_release(quav_sample_buffer* buffer) {
  if (--buffer->references == 0) std::free(buffer);
}

int32_t clamp(int32_t x, int32_t low, int32_t high) { return x < low ? low : x > high ? high : x; }

}  // namespace

const int8_t* quav_mixer_table_row(int32_t level) {
  if (level < 1 || level >= LEVELS) return nullptr;
  if (!tables_built) build_tables();
  return volume_table[level - 1];
}

quav_sound* quav_mixer_sound_create(quav_mixer* mixer, int32_t bytes, const uint8_t* samples, int32_t rate) {
  if (!mixer || mixer->rate <= 0 || bytes <= 0 || !samples || rate < 0) return nullptr;
  // Samples are converted to the mixer's rate once, here: 1000 bytes at 11025 for a mixer at 22050
  // become 2000. A rate of 0 takes them as they are.
  int64_t length = rate == 0 ? bytes : static_cast<int64_t>(bytes) * mixer->rate / rate;
  if (length <= 0 || length > INT32_MAX - static_cast<int64_t>(sizeof(quav_sample_buffer))) return nullptr;
  if (!tables_built) build_tables();

  auto* buffer = static_cast<quav_sample_buffer*>(std::malloc(sizeof(quav_sample_buffer) + length));
  auto* voice = static_cast<quav_mixer_voice*>(std::calloc(1, sizeof(quav_mixer_voice)));
  if (!buffer || !voice) {
    std::free(buffer);
    std::free(voice);
    return nullptr;
  }
  buffer->references = 1;
  buffer->length = static_cast<int32_t>(length);
  buffer->samples = reinterpret_cast<uint8_t*>(buffer + 1);
  // Nearest sample: output i takes input floor(i * bytes / length), stepped with a running remainder.
  int64_t whole = bytes / length, remainder = bytes % length, carried = 0, in = 0;
  // For 3 bytes and a length of 6, whole is 0 and remainder 3, so in moves on after every second
  // output: 0, 0, 1, 1, 2, 2.
  for (int64_t i = 0; i < length; ++i) {
    buffer->samples[i] = samples[in];
    in += whole;
    carried += remainder;
    if (carried >= length) {
      carried -= length;
      ++in;
    }
  }

  voice->left.voice = voice;
  voice->right.voice = voice;
  voice->buffer = buffer;
  voice->output_rate = mixer->rate;
  voice->flags = mixer->stereo ? QUAV_VOICE_STEREO : 0;
  quav_sound* sound = sound_of(voice);
  quav_mixer_sound_set_rate(sound, mixer->rate);
  quav_mixer_sound_set_volume(sound, 32767);
  quav_mixer_sound_set_pan(sound, 0);
  quav_mixer_sound_set_loop(sound, 0);
  return sound;
}

// The new sound starts stopped, at the beginning, with the same settings. It shares the samples,
// so a later quav_mixer_sound_write through either sound changes both.
quav_sound* quav_mixer_sound_duplicate(quav_sound* sound) {
  quav_mixer_voice* source = voice_of(sound);
  auto* voice = static_cast<quav_mixer_voice*>(std::calloc(1, sizeof(quav_mixer_voice)));
  if (!voice) return nullptr;
  voice->left.voice = voice;
  voice->right.voice = voice;
  voice->left.level = source->left.level;
  voice->right.level = source->right.level;
  voice->output_rate = source->output_rate;
  voice->playback_rate = source->playback_rate;
  voice->volume = source->volume;
  voice->pan = source->pan;
  voice->flags = source->flags & (QUAV_VOICE_LOOP | QUAV_VOICE_STEREO);
  voice->buffer = source->buffer;
  ++voice->buffer->references;
  return sound_of(voice);
}

void quav_mixer_sound_free(quav_sound* sound) {
  quav_mixer_voice* voice = voice_of(sound);
  if (voice->flags & QUAV_VOICE_PLAYING) voice_unlink(voice);
  buffer_release(voice->buffer);
  std::free(voice);
}

int quav_mixer_sound_play(quav_sound* sound) {
  quav_mixer_voice* voice = voice_of(sound);
  // Clearing the ended flag cancels a stop that no block has carried out yet. A voice already
  // playing keeps its place in the lists and restarts in the next block.
  voice->flags = static_cast<uint8_t>((voice->flags | QUAV_VOICE_RESTART) & ~QUAV_VOICE_ENDED);
  if (!(voice->flags & QUAV_VOICE_PLAYING)) {
    voice->flags |= QUAV_VOICE_PLAYING;
    voice_link(voice);
  }
  return 1;
}

// Leaves the voice linked, so the next block can run its waveform towards the midpoint before
// unlinking it.
int quav_mixer_sound_stop(quav_sound* sound) {
  voice_of(sound)->flags |= QUAV_VOICE_ENDED;
  return 1;
}

int quav_mixer_sound_set_rate(quav_sound* sound, int32_t rate) {
  if (rate <= 0) return 0;  // the stepping divides by it
  voice_of(sound)->playback_rate = rate;
  return 1;
}

int quav_mixer_sound_set_volume(quav_sound* sound, int32_t volume) {
  quav_mixer_voice* voice = voice_of(sound);
  bool playing = voice->flags & QUAV_VOICE_PLAYING;
  // Must come before the level changes, because the level picks the list to link into; the voice
  // comes back as the newest of its level.
  if (playing) voice_unlink(voice);
  voice->volume = clamp(volume, 0, 32767);
  uint32_t v = static_cast<uint32_t>(voice->volume);
  // At full volume and pan 0, 32767 * 32767 >> 26 gives 15, and the right side gets 15 too. At pan
  // -32768, where mono voices are held, 65535 * 32767 >> 26 gives 31 on the left and 0 on the
  // right. That largest product stays below 2^31.
  voice->left.level = static_cast<uint8_t>((static_cast<uint32_t>(32767 - voice->pan) * v) >> 26);
  voice->right.level = static_cast<uint8_t>((static_cast<uint32_t>(voice->pan + 32768) * v) >> 26);
  if (playing) voice_link(voice);
  return 1;
}

int quav_mixer_sound_set_pan(quav_sound* sound, int32_t pan) {
  quav_mixer_voice* voice = voice_of(sound);
  voice->pan = (voice->flags & QUAV_VOICE_STEREO) ? clamp(pan, -32768, 32767) : -32768;
  return quav_mixer_sound_set_volume(sound, voice->volume);
}

int quav_mixer_sound_set_loop(quav_sound* sound, int32_t loop) {
  quav_mixer_voice* voice = voice_of(sound);
  voice->flags = static_cast<uint8_t>((loop & 1) ? voice->flags | QUAV_VOICE_LOOP : voice->flags & ~QUAV_VOICE_LOOP);
  return 1;
}

int32_t quav_mixer_sound_position(quav_sound* sound) {
  quav_mixer_voice* voice = voice_of(sound);
  if ((voice->flags & QUAV_VOICE_PLAYING) && !(voice->flags & QUAV_VOICE_RESTART))
    return static_cast<int32_t>(voice->left.read);
  return 0;
}

int quav_mixer_sound_write(quav_sound* sound, int32_t bytes, const uint8_t* samples, int32_t position) {
  if (bytes < 0 || (bytes > 0 && !samples)) return 0;
  int64_t at, count;
  quav_sample_buffer_write(voice_of(sound)->buffer, bytes, samples, position, &at, &count);
  return 1;
}

void quav_sample_buffer_write(quav_sample_buffer* buffer, int32_t bytes, const uint8_t* samples, int32_t position,
                              int64_t* at, int64_t* count) {
  QUAV_CHECK(bytes >= 0 && (bytes == 0 || samples != nullptr) && buffer->length > 0);
  const int64_t length = buffer->length;
  int64_t n = bytes, start = position;
  // With length 100, 250 bytes at position 10 skip 150 bytes and start at 160, which the remainder
  // below turns into 60.
  if (n > length) {  // only the last length bytes survive
    samples += n - length;
    start += n - length;
    n = length;
  }
  start %= length;
  if (start < 0) start += length;
  // The part up to the end of the buffer; the rest wraps to its front. From 60, 100 bytes split
  // into 40 and 60.
  const int64_t first = n < length - start ? n : length - start;
  std::memcpy(buffer->samples + start, samples, static_cast<size_t>(first));
  std::memcpy(buffer->samples, samples + first, static_cast<size_t>(n - first));
  *at = start;
  *count = n;
}

// Works in stages: finish the old waveform at its old level, apply a restart, then either skip
// ahead in silence or mix. Inaudible nodes still advance, so a voice is at its right place when
// the budget reaches it again.
void quav_mix_voice(quav_mixer_node* node, int32_t* accumulator, int32_t frames, int audible) {
  QUAV_CHECK(node != nullptr && accumulator != nullptr && frames >= 0 && node->level <= 31);
  quav_mixer_voice* voice = node->voice;
  QUAV_CHECK(voice->output_rate > 0 && voice->playback_rate > 0 && voice->volume >= 0 && voice->volume <= 32767);
  const uint8_t* data = voice->buffer->samples;
  const uint32_t length = static_cast<uint32_t>(voice->buffer->length);
  const uint32_t out_rate = static_cast<uint32_t>(voice->output_rate);
  const uint32_t rate = static_cast<uint32_t>(voice->playback_rate);
  const uint32_t step = rate / out_rate;
  // The fractional step in units of 2^-32 of a sample. For 12000 into 8000 the whole step is 1 and
  // this is just under half of 2^32, about 1.5 samples a frame. Dividing 2^31 and doubling
  // afterwards keeps the constant within 32 bits.
  const uint32_t increment = (rate % out_rate) * (0x80000000u / out_rate) * 2u;
  const uint32_t count = frames > 0 ? static_cast<uint32_t>(frames) : 0;
  uint32_t read = node->read;
  uint32_t phase = node->phase;

  // Frames that may be taken from read before the pointer would pass the last sample.
  auto frames_before_end = [&](uint32_t at) -> uint64_t {
    if (at + 1 >= length) return 0;
    return static_cast<uint64_t>(length - at - 1) * out_rate / rate;
  };
  auto advance = [&] {
    uint32_t next = phase + increment;
    read += step + (next < phase);
    phase = next;
  };
  auto store = [&] {
    if (read >= length) read = 0;
    node->read = read;
    node->phase = phase;
  };

  const uint8_t level = audible && !(voice->flags & QUAV_VOICE_ENDED) ? node->level : 0;

  // A change of level, a restart or a stop waits for the old waveform to cross its midpoint.
  uint32_t done = 0;
  if (node->last_level != 0 && (node->last_level != level || (voice->flags & QUAV_VOICE_RESTART))) {
    const int8_t* row = volume_table[node->last_level - 1];
    const uint64_t bound = frames_before_end(read);
    const uint8_t side = data[read] & 0x80;
    // Bit 0x80 tells the side of the midpoint. With samples 150, 140, 130, 120 at equal rates,
    // three frames still sound at the old level and the change falls on 120. The end of the block
    // or of the data cuts the wait short.
    while (done < count && done < bound && (data[read] & 0x80) == side) {
      accumulator[done] += row[data[read]];
      advance();
      ++done;
    }
    if (read >= length) {
      read = 0;
      phase = 0;
      if (!(voice->flags & QUAV_VOICE_LOOP)) voice->flags |= QUAV_VOICE_ENDED;
    }
  }
  node->last_level = level;
  // The flag stays set, because the voice's other node must see it too; quav_mix_block clears it.
  if (voice->flags & QUAV_VOICE_RESTART) {
    read = 0;
    phase = 0;
  }
  if ((voice->flags & QUAV_VOICE_ENDED) || done == count) return store();

  if (level == 0) {  // silent: keep the place in the data without touching samples
    // 512 frames at 44100 into 22050 move on by 1024 samples. 64 bits hold the product, and the
    // fraction is dropped.
    uint64_t at = read + static_cast<uint64_t>(count - done) * rate / out_rate;
    phase = 0;
    if (at >= length) {
      if (voice->flags & QUAV_VOICE_LOOP) {
        at %= length;
      } else {
        at = 0;
        voice->flags |= QUAV_VOICE_ENDED;
      }
    }
    read = static_cast<uint32_t>(at);
    return store();
  }

  const int8_t* row = volume_table[level - 1];
  int32_t* a = accumulator + done;
  uint32_t left = count - done;
  while (left > 0) {
    const uint64_t bound = frames_before_end(read);
    // With length 100, read at 90, equal rates and 20 frames left, the bound is 9: 9 frames run, a
    // looping voice goes back to 0 and the next pass mixes the other 11.
    const bool data_end = bound <= left;
    const uint32_t run = data_end ? static_cast<uint32_t>(bound) : left;
    if (rate == out_rate) {
      const uint8_t* s = data + read;
      for (uint32_t i = 0; i < run; ++i) a[i] += row[s[i]];
      read += run;
    } else {
      for (uint32_t i = 0; i < run; ++i) {
        a[i] += row[data[read]];
        advance();
      }
    }
    a += run;
    left -= run;
    if (!data_end) break;
    if (!(voice->flags & QUAV_VOICE_LOOP)) {
      voice->flags |= QUAV_VOICE_ENDED;
      read = 0;
      phase = 0;
      break;
    }
    if (run == 0 && read == 0) break;  // too short for one frame at this rate: the rest of the block stays silent
    read = 0;
  }
  store();
}

void quav_mix_block(quav_mixer* mixer) {
  QUAV_CHECK(mixer->rate > 0 && mixer->block_frames > 0 && mixer->left != nullptr);
  const int32_t frames = mixer->block_frames;
  std::memset(mixer->left, 0, sizeof(int32_t) * static_cast<size_t>(frames));
  if (mixer->stereo) std::memset(mixer->right, 0, sizeof(int32_t) * static_cast<size_t>(frames));

  // Loudest first: the budget goes to the nodes of the highest levels, the newest of a level first.
  int32_t budget = mixer->voice_budget;
  for (int level = LEVELS - 1; level >= 0; --level) {
    quav_mixer_node* l = left_lists[level];
    quav_mixer_node* r = right_lists[level];
    // Left and right take turns within a level. With a budget of 3 and two centred stereo voices
    // on one level, the newer sounds on both sides, the older only on the left.
    while (l || r) {
      if (l) {
        int audible = budget > 0 && level > 0;
        if (audible) --budget;
        quav_mix_voice(l, mixer->left, frames, audible);
        l = l->next;
      }
      if (r) {
        if (mixer->stereo) {
          int audible = budget > 0 && level > 0;
          if (audible) --budget;
          quav_mix_voice(r, mixer->right, frames, audible);
        }
        r = r->next;
      }
    }
  }

  // A playing voice has its left node in one of these lists, so this pass meets it once, after its
  // nodes have seen the flags.
  for (int level = LEVELS - 1; level >= 0; --level) {
    for (quav_mixer_node *l = left_lists[level], *next; l; l = next) {
      // voice_unlink clears next, so it is taken first.
      next = l->next;
      quav_mixer_voice* voice = l->voice;
      voice->flags &= static_cast<uint8_t>(~QUAV_VOICE_RESTART);
      // The nodes can drift apart, as each waits for its own midpoint crossing; the right one is
      // set back to the left one's place after the block.
      voice->right.read = l->read;
      voice->right.phase = l->phase;
      if (voice->flags & QUAV_VOICE_ENDED) {
        voice->flags &= static_cast<uint8_t>(~(QUAV_VOICE_ENDED | QUAV_VOICE_PLAYING));
        voice_unlink(voice);
      }
    }
  }

  const int channels = mixer->stereo ? 2 : 1;
  if (mixer->sixteen_bit) {
    auto* out = static_cast<int16_t*>(mixer->output);
    for (int32_t i = 0; i < frames; ++i) {
      // 127 * 256 = 32512 fits 16 bits; louder sums are cut to it.
      out[i * channels] = static_cast<int16_t>(clamp(mixer->left[i], -127, 127) * 256);
      if (mixer->stereo) out[i * 2 + 1] = static_cast<int16_t>(clamp(mixer->right[i], -127, 127) * 256);
    }
  } else {
    auto* out = static_cast<uint8_t*>(mixer->output);
    for (int32_t i = 0; i < frames; ++i) {
      // Adding 128 puts silence at the midpoint: -128 gives 0 and 127 gives 255.
      out[i * channels] = static_cast<uint8_t>(clamp(mixer->left[i], -128, 127) + 128);
      if (mixer->stereo) out[i * 2 + 1] = static_cast<uint8_t>(clamp(mixer->right[i], -128, 127) + 128);
    }
  }
}
