# Sources of the invoice screens.
