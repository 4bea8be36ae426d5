// Write-back of the text drop files, each from its table of lines.
#pragma once

namespace ct {

void WriteDoorSys();
void WriteCallInfoBbs();
void WriteDorInfoDef();
void WriteSfDoorsDat();
void WriteUserInfoDat();
void WriteTriBbsSys();

}  // namespace ct
