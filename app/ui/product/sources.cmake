# Products and stock: the list, the forms and the pop-ups.
