#include "Recording.h"

namespace velmont {

void OpenErrorFile(AcquisitionState&) {}
void OpenShiftFile(AcquisitionState&) {}
void OpenRecordingFile(AcquisitionState&) {}
void AppendStreamByte(AcquisitionState&, std::uint8_t) {}
void DropLastStreamByte(AcquisitionState&) {}
void FlushStreamBuffer(AcquisitionState&) {}
void FlushBeforeHeaderBlock(AcquisitionState&) {}
void FinishRecording(AcquisitionState&) {}
void WriteErrorLine(AcquisitionState&, std::string_view) {}
void WriteShiftLine(AcquisitionState&, std::string_view) {}
void CloseListFiles(AcquisitionState&) {}
void AbandonFiles(AcquisitionState&) {}

}  // namespace velmont
