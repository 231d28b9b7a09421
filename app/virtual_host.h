// Our layer in place of the web-virtualisation library. The program counts as
// virtualised when VELMORA_VIRTUAL_USUARIO is set; VELMORA_VIRTUAL_CLAVE and
// VELMORA_VIRTUAL_TEMP give the password and the host's folder for downloads.
#pragma once

#include <string>

namespace velmora::host {

void MSP_VirtualUI_Init();
void MSP_VirtualUI_Shutdown();
bool MSP_VirtualUI_VirtualizadoActivo();
std::string MSP_VirtualUI_UsuarioVirtual();
std::string MSP_VirtualUI_ClaveVirtual();
std::string MSP_VirtualUI_GetRutaTemporalArchivos();
// Hands a file to the remote user: here, a copy into the host folder's "descargas".
void MSP_VirtualUI_DescargarArchivo(const std::string& path);

}  // namespace velmora::host
