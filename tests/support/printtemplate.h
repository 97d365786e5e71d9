#ifndef KT7TEST_PRINTTEMPLATE_H
#define KT7TEST_PRINTTEMPLATE_H

namespace KT7Test {

class TestSysroot;

// The repository's sample label template at the instrument's
// "/opt/Device/isw/print/print.qml" under the sysroot, as the run data has it.
bool installPrintTemplate(const TestSysroot& root);

} // namespace KT7Test

#endif // KT7TEST_PRINTTEMPLATE_H
