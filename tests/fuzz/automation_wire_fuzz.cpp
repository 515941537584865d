// Feeds arbitrary bytes to the automation endpoint's message reading: the framing of the byte
// stream and the decoding of request and reply bodies. Any input must be taken apart or refused;
// a crash, a hang or a leak is a fault, and a body that decodes must encode to a body that
// decodes to the same encoding again.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "scripting/automation_protocol.h"

namespace {

using namespace quorra::automation;

template <typename Message, typename Decode, typename Encode>
void CheckRoundTrip(const QByteArray& body, Decode decode, Encode encode)
{
  const std::optional<Message> first = decode(body);
  if (!first) return;
  const QByteArray encoded = encode(*first);
  const std::optional<Message> second = decode(encoded);
  if (!second || encode(*second) != encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  if (data[0] & 1)
    CheckRoundTrip<Reply>(body, DecodeReply, EncodeReply);
  else
    CheckRoundTrip<Request>(body, DecodeRequest, EncodeRequest);

  // The same bytes as a stream: whole frames are taken off one by one, a frame too large drops it.
  QByteArray pending = body;
  bool tooLarge = false;
  for (int frames = 0; frames < 1000 && !tooLarge; ++frames) {
    const std::optional<QByteArray> frame = TakeFrame(pending, &tooLarge);
    if (!frame) break;
    CheckRoundTrip<Request>(*frame, DecodeRequest, EncodeRequest);
  }
  return 0;
}
