#pragma once
// Failure raised by every workbook operation; its text is what the user sees
// after "Ocurrio un error\r\rError: ".
#include <stdexcept>
#include <string>

namespace velmora::sheet {

class SheetError : public std::runtime_error {
public:
    explicit SheetError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace velmora::sheet
