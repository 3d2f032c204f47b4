# The receipt printer picker.
