#ifndef KT7IMGPROCWORKFLOW_WHITEIMAGETYPE_H
#define KT7IMGPROCWORKFLOW_WHITEIMAGETYPE_H

namespace KT7ImgProcWorkflow {

// Which flat-field reference corrects an image: one matrix per colour for
// every cassette, or one per colour and cassette type.
enum WhiteImageType : int { GENERIC = 1, CASSETTE = 2 };

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_WHITEIMAGETYPE_H
