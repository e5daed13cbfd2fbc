// The software mixer: voices in lists by loudness, mixed a block at a time with integer table lookups.
#pragma once
#include <cstdint>

struct quav_sound;
struct quav_mixer_voice;

// The output one driver mixes into.
struct quav_mixer {
  void* output;           // where the next block goes: frames of uint8 (128 silence) or int16, left then right
  int32_t* left;          // block_frames accumulator values
  int32_t* right;         // block_frames values when stereo, else null
  int32_t voice_budget;   // channel nodes that may sound per block; 0 or below silences everything
  int32_t stereo;         // 1: two channels, interleaved left then right
  int32_t rate;           // output rate in Hz, > 0
  int32_t block_frames;   // frames per block, > 0
  int32_t sixteen_bit;    // 1: int16 samples (-127..127 times 256), 0: uint8
};

// Sample data shared by a voice and its duplicates.
struct quav_sample_buffer {
  int32_t references;  // voices sharing it; freed when it drops to 0
  int32_t length;      // bytes, >= 1
  uint8_t* samples;    // length bytes stored right behind this record
};

// One channel of a voice: its place in a level list and its read state.
struct quav_mixer_node {
  quav_mixer_voice* voice;  // the voice this node belongs to
  quav_mixer_node* next;    // next node of its level list
  quav_mixer_node** link;   // the field that points at this node (list head or previous next); null while unlinked
  uint32_t read;            // read position in samples, < buffer length between blocks
  uint32_t phase;           // fraction of a sample beyond read, in 1/2^32
  uint8_t level;            // 0..31, the list it sits in while playing
  uint8_t last_level;       // the level it sounded at in the previous block
};

enum : uint8_t {
  QUAV_VOICE_LOOP = 1,
  QUAV_VOICE_PLAYING = 2,  // its nodes are linked into the level lists
  QUAV_VOICE_STEREO = 4,   // made for a stereo mixer: the right node is linked too
  QUAV_VOICE_RESTART = 8,  // the next block starts the data again from the first sample
  QUAV_VOICE_ENDED = 16,   // falls silent at its next midpoint crossing and is unlinked after the block
};

// A sound of the mixer drivers.
struct quav_mixer_voice {
  quav_mixer_node left;
  quav_mixer_node right;
  int32_t output_rate;    // the mixer's rate when the voice was made, > 0
  int32_t playback_rate;  // samples consumed per second, > 0
  int32_t volume;         // 0..32767
  int32_t pan;            // -32768..32767 (always -32768 for a mono voice)
  uint8_t flags;          // QUAV_VOICE_*
  quav_sample_buffer* buffer;
};

// The scaling table row of a level (1..31): the signed value each sample byte adds.
const int8_t* quav_mixer_table_row(int32_t level);

// bytes at rate Hz (0: at the mixer's rate) resampled to the mixer's rate; null when empty, too long or out of memory.
quav_sound* quav_mixer_sound_create(quav_mixer* mixer, int32_t bytes, const uint8_t* samples, int32_t rate);
quav_sound* quav_mixer_sound_duplicate(quav_sound* sound);
void quav_mixer_sound_free(quav_sound* sound);
int quav_mixer_sound_play(quav_sound* sound);
int quav_mixer_sound_stop(quav_sound* sound);
int quav_mixer_sound_set_rate(quav_sound* sound, int32_t rate);  // 0 when rate <= 0 (the rate stays)
int quav_mixer_sound_set_volume(quav_sound* sound, int32_t volume);
int quav_mixer_sound_set_pan(quav_sound* sound, int32_t pan);
int quav_mixer_sound_set_loop(quav_sound* sound, int32_t loop);
int32_t quav_mixer_sound_position(quav_sound* sound);
int quav_mixer_sound_write(quav_sound* sound, int32_t bytes, const uint8_t* samples, int32_t position);

// Copies bytes of samples (bytes >= 0) into the buffer as a ring from position (taken modulo its length); of more
// bytes than the length only the last length survive. *at and *count receive where the kept bytes start in the
// buffer and how many they are; they are the last *count bytes of samples.
void quav_sample_buffer_write(quav_sample_buffer* buffer, int32_t bytes, const uint8_t* samples, int32_t position,
                              int64_t* at, int64_t* count);

// Mixes one node's frames into accumulator; audible is 0 when the node gets no channel this block.
void quav_mix_voice(quav_mixer_node* node, int32_t* accumulator, int32_t frames, int audible);
// Mixes one block of every playing voice into mixer->output.
void quav_mix_block(quav_mixer* mixer);
