# Sources of the sale screens.
