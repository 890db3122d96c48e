// The sound system under the game's sound engine: a digital driver, one 3D
// provider with its listener, 2D and 3D sample handles, streams, rooms and
// speaker types, and file callbacks through which every sound file is read.
// Handles are opaque; volumes and pans are 0..127, rates in samples per second.
// Everything runs on the main thread (streams are refilled by
// SndServiceStreams), except the opening of the system's audio device, which
// SndBeginOpenDigitalDriver can leave to a worker thread.
#pragma once

#include <cstdint>

struct SndDriverRec;
struct SndProviderRec;
struct SndListenerRec;
struct SndSampleRec;
struct SndStreamRec;
struct SndSampleData;

using HSndDriver = SndDriverRec*;
using HSndProvider = SndProviderRec*;
using HSndListener = SndListenerRec*;
using HSndSample = SndSampleRec*;
using HSndStream = SndStreamRec*;

// Sample and stream states; only "playing" is tested by the engine.
enum : int {
    SND_STATUS_FREE = 1,
    SND_STATUS_DONE = 2,
    SND_STATUS_PLAYING = 4,
    SND_STATUS_STOPPED = 8,
};

// Where the driver sends its output: the system's audio device, or a loopback
// device that mixes only when SndRenderLoopback asks for frames (tests, tools).
enum : int {
    SND_OUTPUT_DEVICE = 0,
    SND_OUTPUT_LOOPBACK = 1,
};

// The text that names the one 3D provider the engine accepts.
extern const char* const kSndFast2DProviderName;

// File callbacks: open answers false when the file cannot be opened; seek takes
// origin 0 start, 1 current, 2 end and answers the new position or -1; read
// answers the bytes read or -1.
using SndFileOpenCallback = bool (*)(const char* name, std::uintptr_t* handle);
using SndFileCloseCallback = void (*)(std::uintptr_t handle);
using SndFileSeekCallback = int (*)(std::uintptr_t handle, int offset, int origin);
using SndFileReadCallback = int (*)(std::uintptr_t handle, void* buffer, int bytes);

void SndSetFileCallbacks(SndFileOpenCallback open, SndFileCloseCallback close, SndFileSeekCallback seek,
                         SndFileReadCallback read);
// Size of a file through the callbacks, -1 when it cannot be opened.
int SndFileSize(const char* name);
// Reads the first bytes of a file into dest; false when it cannot be read whole.
bool SndFileRead(const char* name, void* dest, int bytes);

// Chooses the output of the next driver opened (default: the device).
void SndSetOutputTarget(int target);
// Mixes frames of interleaved stereo floats from the open loopback driver;
// false without one.
bool SndRenderLoopback(float* out, int frames);

bool SndStartup();
void SndShutdown();
const char* SndLastError();

HSndDriver SndOpenDigitalDriver(int rate, int bits, int channels);
// Opening the system's audio device can take long (tens of seconds when a
// sound server does not answer), so it can run on a worker thread: this
// starts it and answers true; false when the output is the loopback device
// (it opens at once), a driver is open or an open is under way. The caller
// then asks SndPollDigitalDriver on the main thread until it answers true,
// with the driver, or null when no device opened (SndLastError says why).
bool SndBeginOpenDigitalDriver(int rate, int bits, int channels);
bool SndPollDigitalDriver(HSndDriver* driver);
// Gives up an open under way: waits for the worker and closes what it
// opened. SndShutdown does this too, and so does the process as it exits.
void SndAbandonDigitalDriver();
void SndCloseDigitalDriver(HSndDriver driver);
// The output format the driver was asked for.
void SndDriverFormat(HSndDriver driver, int* rate, int* bits, int* channels);

// Walks the 3D providers: start with *next = 0; false when there are no more.
bool SndEnumerate3DProviders(int* next, HSndProvider* provider, const char** name);
// 0 on success, an error code otherwise.
int SndOpen3DProvider(HSndProvider provider);
void SndClose3DProvider(HSndProvider provider);
// The current room environment, or -1 when the provider has no rooms.
int Snd3DRoomType(HSndProvider provider);
void SndSet3DRoomType(HSndProvider provider, int environment);
int Snd3DSpeakerType(HSndProvider provider);
void SndSet3DSpeakerType(HSndProvider provider, int speakerType);
// "Maximum supported samples" bounds the 3D sample handles.
void SndSet3DProviderPreference(HSndProvider provider, const char* name, int value);

// Positions, velocities and orientations are in the provider's frame: x right,
// y up, z forward (left-handed).
HSndListener SndOpen3DListener(HSndProvider provider);
void SndClose3DListener(HSndListener listener);
void SndSet3DListenerPosition(HSndListener listener, float x, float y, float z);
void SndSet3DListenerVelocity(HSndListener listener, float x, float y, float z);
void SndSet3DListenerOrientation(HSndListener listener, float faceX, float faceY, float faceZ, float upX,
                                 float upY, float upZ);

// Sample data: a sound file decoded once from its bytes, shared by the handles
// that play it. Null for a file that is not a readable sound.
SndSampleData* SndDecodeSample(const void* fileData, int bytes);
void SndFreeSample(SndSampleData* data);
void SndSampleInfo(const SndSampleData* data, int* rate, int* channels, int* frames);

// 2D sample handles (null when none is left).
HSndSample SndAllocateSampleHandle(HSndDriver driver);
void SndReleaseSampleHandle(HSndSample sample);
void SndInitSample(HSndSample sample);
bool SndSetSampleFile(HSndSample sample, const SndSampleData* data);
// Loop count 0 plays without end, n plays n times.
void SndSetSampleLoopCount(HSndSample sample, int count);
void SndSetSampleVolume(HSndSample sample, int volume);
void SndSetSamplePan(HSndSample sample, int pan);
void SndSetSamplePlaybackRate(HSndSample sample, int rate);
int SndSamplePlaybackRate(HSndSample sample);
void SndStartSample(HSndSample sample);
void SndStopSample(HSndSample sample);
int SndSampleStatus(HSndSample sample);

// 3D sample handles on the open provider (null when none is left).
HSndSample SndAllocate3DSampleHandle(HSndProvider provider);
void SndRelease3DSampleHandle(HSndSample sample);
bool SndSet3DSampleFile(HSndSample sample, const SndSampleData* data);
void SndSet3DSampleLoopCount(HSndSample sample, int count);
void SndSet3DSampleDistances(HSndSample sample, float maxDistance, float minDistance);
void SndSet3DSampleVolume(HSndSample sample, int volume);
void SndSet3DSamplePlaybackRate(HSndSample sample, int rate);
void SndSet3DPosition(HSndSample sample, float x, float y, float z);
void SndSet3DVelocityVector(HSndSample sample, float x, float y, float z);
void SndStart3DSample(HSndSample sample);
void SndStop3DSample(HSndSample sample);
int Snd3DSampleStatus(HSndSample sample);

// Streams decode their file through the callbacks while they play.
HSndStream SndOpenStream(HSndDriver driver, const char* name, int memory);
void SndCloseStream(HSndStream stream);
void SndSetStreamLoopCount(HSndStream stream, int count);
void SndSetStreamVolume(HSndStream stream, int volume);
void SndSetStreamPan(HSndStream stream, int pan);
void SndSetStreamPlaybackRate(HSndStream stream, int rate);
void SndStreamInfo(HSndStream stream, int* rate, int* channels);
void SndStartStream(HSndStream stream);
int SndStreamStatus(HSndStream stream);
// Refills the buffers of every playing stream; call once a frame.
void SndServiceStreams();
